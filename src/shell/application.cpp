// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include <utility>

#include "error_guard.h"
#include "svg_picture.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv,
                                         std::shared_ptr<TMessageBoxes> boxes)
    : QApplication(argc, argv), boxes_(std::move(boxes)) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    PostCurrentError();
    return false;
  }
}

void TGuardedApplication::PostCurrentError() noexcept {
  try {
    // The box waits for the event loop: a modal loop run from inside a
    // paint or layout event could reenter the code that just failed.
    QMetaObject::invokeMethod(
        this,
        [boxes = boxes_, text = CurrentErrorText()] {
          ShowErrorText(*boxes, QApplication::activeWindow(), text);
        },
        Qt::QueuedConnection);
  } catch (...) {
    // Out of memory: the error cannot even be queued.
  }
}

void SetApplicationIdentity(const char* version) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QApplication::setApplicationVersion(QString::fromLatin1(version));
  // No display name: Qt would append it to every window title, and the
  // window's caption and the error box's title must stay as they are.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileId));
  QApplication::setWindowIcon(ProgramIcon());
}
