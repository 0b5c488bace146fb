// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/x11_display.h"

Display* QtX11Display() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  // Without Qt's X11 native interface the result is null, as on other platforms.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}
