// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Declares Display as Xlib does, without Xlib's macros, which Qt's headers
// must not meet.
#include <QGuiApplication>

// The X11 connection of Qt's windows; null on any other platform (Wayland,
// offscreen).
Display* QtX11Display();
