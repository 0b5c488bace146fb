// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "shell_services.h"

// The clipboard of the session the program runs in: on X11 our own
// selection reader, elsewhere (Wayland among others) Qt's.
std::unique_ptr<TClipboard> CreateDesktopClipboard();
