// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QGuiApplication>

// The busy cursor over all the program's windows while it lives. A command
// shows it while it works and ends it before any message box, which waits
// for the user.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }

  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
