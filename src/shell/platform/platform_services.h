// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QString>

#include "shell_services.h"

// What the session offers for selecting a keyboard layout.
struct TSession {
  QString QtPlatform;               // "xcb", "wayland", "offscreen", ...
  QString WaylandDisplay;           // $WAYLAND_DISPLAY
  QString SessionType;              // $XDG_SESSION_TYPE
  QString SwaySocket;               // $SWAYSOCK
  bool KdeKeyboardService = false;  // org.kde.keyboard on the session bus
};

enum class TLayoutMechanism { Kde, Sway, X11, None };

// Plasma's service first, in its Wayland and X11 sessions alike; then
// sway's IPC; then the XKB group lock, in a real X11 session only: under
// XWayland it would change nothing for the compositor.
TLayoutMechanism ChooseLayoutMechanism(const TSession& session);

// The session the program runs in. Asks the session bus only where Qt
// shows windows on a desktop, and only when there is a session bus.
TSession CurrentSession();

// The keyboard-layout switch of this session, chosen once.
std::shared_ptr<TKeyboardLayoutSwitch> PlatformKeyboardLayoutSwitch();

// The clipboard of the session the program runs in: on X11 our own
// selection reader, elsewhere (Wayland among others) Qt's.
std::unique_ptr<TClipboard> CreateDesktopClipboard();

// RealShellServices(), declared with the interfaces, is defined here: every
// service of the desktop is chosen in this one file.
