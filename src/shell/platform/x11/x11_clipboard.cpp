// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt/system_clipboard.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_selection_reader.h"

#include <X11/Xlib.h>

// Returns this program's own text through Qt, and another owner's text through a second X
// connection.
std::string TX11Clipboard::ReadText() {
  Display* qtDisplay = QtX11Display();
  if (qtDisplay == nullptr || QGuiApplication::clipboard()->ownsClipboard()) {
    return TSystemClipboard().ReadText();
  }
  // DisplayString names Qt's own display, so the reader opens a separate connection to the same
  // server. The text is cut at its first NUL, as Qt's path does.
  return PlainTextOf(ReadX11ClipboardText(DisplayString(qtDisplay), kSilenceLimit));
}
