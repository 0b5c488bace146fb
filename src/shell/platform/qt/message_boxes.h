// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QString>

#include "shell_services.h"

class QMessageBox;
class QWidget;

// The standard error box: stop icon, one OK button, the application's title.
std::unique_ptr<QMessageBox> CreateErrorBox(QWidget* parent, const QString& title,
                                            const QString& text);

// The program's own message box: title "Information", the information icon
// and one OK button that both Enter and Escape press, centred on the
// screen. A CR LF in the text starts a new line.
std::unique_ptr<QMessageBox> CreateInformationBox(QWidget* parent, const QString& text);

// The message boxes of the desktop, shown modal.
class TStandardMessageBoxes : public TMessageBoxes {
 public:
  void ShowInformation(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& title, const QString& text) override;
};
