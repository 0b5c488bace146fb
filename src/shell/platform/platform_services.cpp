// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform_services.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "platform/kde/kde_layouts.h"
#include "platform/layout_keeper.h"
#include "platform/none/no_layout_switch.h"
#include "platform/qt/file_chooser.h"
#include "platform/qt/message_boxes.h"
#include "platform/qt/system_clipboard.h"
#include "platform/sway/sway_layouts.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/xkb_layout_switch.h"

namespace {

// True for "xcb" and for every platform name that begins with "wayland", such as "wayland-egl".
// Names such as "offscreen" give false, so the layout mechanism there is None and the session bus
// is never asked.
bool ShowsDesktopWindows(const QString& qtPlatform) {
  return qtPlatform == QLatin1String("xcb") || qtPlatform.startsWith(QLatin1String("wayland"));
}

// Without an address libdbus would start a bus of its own for the X
// display, where no desktop service runs.
bool HasSessionBus() {
  // Either an explicit bus address, or the per-user socket at $XDG_RUNTIME_DIR/bus. An unset or
  // empty runtime directory gives false rather than testing "/bus" at the file-system root.
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The selector is owned by the keeper from here on. The keeper is the receiver and context of the
// connection, so Qt drops the connection when the keeper is destroyed. qGuiApp must already exist
// when this is called.
std::shared_ptr<TKeyboardLayoutSwitch> Keeper(std::unique_ptr<TLayoutSelector> selector) {
  auto keeper = std::make_shared<TLayoutKeeper>(std::move(selector));
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, keeper.get(),
                   &TLayoutKeeper::ApplicationStateChanged);
  return keeper;
}

}  // namespace

// The order of the tests is the precedence. A KDE service wins even where SWAYSOCK is set, and
// sway's socket wins over X11. Example: Qt on xcb under XWayland, with WAYLAND_DISPLAY set, passes
// the first test but gets None, not X11.
TLayoutMechanism ChooseLayoutMechanism(const TSession& session) {
  if (!ShowsDesktopWindows(session.QtPlatform)) return TLayoutMechanism::None;
  if (session.KdeKeyboardService) return TLayoutMechanism::Kde;
  if (!session.SwaySocket.isEmpty()) return TLayoutMechanism::Sway;
  const bool wayland =
      !session.WaylandDisplay.isEmpty() || session.SessionType == QLatin1String("wayland");
  // Either WAYLAND_DISPLAY being set or XDG_SESSION_TYPE being "wayland" is enough to refuse X11.
  if (session.QtPlatform == QLatin1String("xcb") && !wayland) {
    return TLayoutMechanism::X11;
  }
  return TLayoutMechanism::None;
}

TSession CurrentSession() {
  TSession session;
  session.QtPlatform = QGuiApplication::platformName();
  session.WaylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
  session.SessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
  session.SwaySocket = qEnvironmentVariable("SWAYSOCK");
  // The && chain short-circuits: the bus is not probed where Qt shows no desktop windows, nor
  // where HasSessionBus finds no bus.
  session.KdeKeyboardService = ShowsDesktopWindows(session.QtPlatform) && HasSessionBus() &&
                               KdeKeyboardServicePresent(QDBusConnection::sessionBus());
  return session;
}

std::shared_ptr<TKeyboardLayoutSwitch> PlatformKeyboardLayoutSwitch() {
  const TSession session = CurrentSession();
  switch (ChooseLayoutMechanism(session)) {
    case TLayoutMechanism::Kde:
      // In KDE's per-window switch mode the selector goes into a TSelectingLayoutSwitch directly,
      // with no keeper and so no application-state connection. Every other mechanism goes through
      // Keeper.
      if (KdeSwitchModeIsPerWindow(KdeSwitchMode())) {
        return std::make_shared<TSelectingLayoutSwitch>(std::make_unique<TKdeLayoutSelector>());
      }
      return Keeper(std::make_unique<TKdeLayoutSelector>());
    case TLayoutMechanism::Sway:
      return Keeper(std::make_unique<TSwayLayoutSelector>(session.SwaySocket));
    case TLayoutMechanism::X11:
      return Keeper(std::make_unique<TXkbLayoutSelector>());
    case TLayoutMechanism::None:
      break;
  }
  // Reached for None. It returns TNoLayoutSwitch, so callers always get a non-null switch.
  return std::make_shared<TNoLayoutSwitch>();
}

std::unique_ptr<TClipboard> CreateDesktopClipboard() {
  // This is decided by Qt's platform name at each call, apart from ChooseLayoutMechanism. Under
  // XWayland with Qt on xcb, the X11 clipboard is still used even though the layout mechanism is
  // None.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    return std::make_unique<TX11Clipboard>();
  }
  return std::make_unique<TSystemClipboard>();
}

TShellServices RealShellServices() {
  TShellServices services;
  services.KeyboardLayout = PlatformKeyboardLayoutSwitch();
  // The clipboard is made anew by each call of this factory, while the layout switch is chosen
  // once here and then shared.
  services.CreateClipboard = [] { return CreateDesktopClipboard(); };
  services.FileChooser = std::make_shared<TQtFileChooser>();
  services.MessageBoxes = std::make_shared<TStandardMessageBoxes>();
  return services;
}
