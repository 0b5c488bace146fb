// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

#include <QString>

#include "shell_services.h"

class QWidget;

// The application's title, as the standard error box and the taskbar show
// it: the program file's name without its folder and without everything
// from its first dot, every character after the first in lower case.
QString ApplicationTitle(const QString& programPath);
QString ApplicationTitle();

// The text of the exception being handled, as the standard error box shows
// it; call it only from inside a catch block.
QString CurrentErrorText();

// Shows a text in the standard error box. Never throws: it is the last stop
// of an error.
void ShowErrorText(TMessageBoxes& boxes, QWidget* parent, const QString& text) noexcept;

// Shows the exception being handled in the standard error box; call it only
// from inside a catch block.
void ShowCurrentError(TMessageBoxes& boxes, QWidget* parent) noexcept;

// Runs an event handler. An error it throws ends it and is shown in the
// standard error box, after which the program goes on: no exception may
// cross Qt's event loop.
template <class Handler>
void RunGuarded(TMessageBoxes& boxes, QWidget* parent, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ShowCurrentError(boxes, parent);
  }
}
