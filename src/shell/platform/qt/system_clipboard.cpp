#include "platform/qt/system_clipboard.h"

#include <poll.h>

#include <cerrno>
#include <memory>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>

#include "setconv/errors.h"

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Waits for the answer to our request on a connection of our own, which
// Qt's event reader does not take events from.
bool AnswerArrives(Display* display, Window requestor,
                   std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  for (;;) {
    XEvent event;
    if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event)) {
      return true;
    }
    const qint64 left = deadline.remainingTime();
    if (left == 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    if (poll(&connection, 1, int(left)) < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool TSystemClipboard::OwnerAnswers(std::chrono::milliseconds timeout) {
  Display* shared = QtX11Display();
  if (shared == nullptr) return true;
  const std::unique_ptr<Display, DisplayCloser> display(
      XOpenDisplay(DisplayString(shared)));
  if (!display) return true;  // Qt's own read will tell
  Display* d = display.get();
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  if (XGetSelectionOwner(d, clipboard) == None) return true;
  const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0,
                                               1, 1, 0, 0, 0);
  XConvertSelection(d, clipboard, XInternAtom(d, "TARGETS", False),
                    XInternAtom(d, "PELLAMAR_CLIPBOARD_PROBE", False),
                    requestor, CurrentTime);
  XFlush(d);
  const bool answered = AnswerArrives(d, requestor, timeout);
  XDestroyWindow(d, requestor);
  return answered;
}

std::string TSystemClipboard::ReadText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Qt waits up to five seconds for each of the formats it asks a silent
  // owner for, fifteen in all; a quick question of our own first turns such
  // an owner into an empty clipboard. Our own text needs no question, and
  // could not answer one while this thread waits.
  if (!clipboard->ownsClipboard() && !OwnerAnswers(kOwnerTimeout)) return {};
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  if (data == nullptr) throw setconv::Error("Cannot open clipboard");
  std::string text = data->text().toStdString();
  // The plain text of a clipboard ends at its first NUL.
  if (const auto nul = text.find('\0'); nul != std::string::npos) {
    text.resize(nul);
  }
  return text;
}
