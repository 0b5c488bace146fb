// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QApplication>

#include "shell_services.h"

// The application object with a last-resort net: an exception that escapes
// an event handler anywhere is shown in the standard error box instead of
// crossing Qt's event loop, and the program goes on. The window's own
// handlers catch their errors already; this net is for the rest.
class TGuardedApplication : public QApplication {
  Q_OBJECT

 public:
  TGuardedApplication(int& argc, char** argv, std::shared_ptr<TMessageBoxes> boxes);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // Queues the standard error box for the exception being handled.
  void PostCurrentError() noexcept;

  std::shared_ptr<TMessageBoxes> boxes_;
};

// The program's names, as the desktop and the error box see them.
inline constexpr char kDesktopFileId[] = "io.github.pellamar.Pellamar";
inline constexpr char kApplicationName[] = "pellamar";
void SetApplicationIdentity(const char* version);
