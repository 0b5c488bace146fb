// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_clipboard.h"

#include <QGuiApplication>

#include "platform/qt/system_clipboard.h"
#include "platform/x11/x11_clipboard.h"

std::unique_ptr<TClipboard> CreateDesktopClipboard() {
  // Qt names its X11 platform plugin "xcb"; any other plugin, Wayland or offscreen among them,
  // gets Qt's clipboard.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    return std::make_unique<TX11Clipboard>();
  }
  return std::make_unique<TSystemClipboard>();
}
