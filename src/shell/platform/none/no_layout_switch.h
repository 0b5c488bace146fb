// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell_services.h"

// For desktops that offer an ordinary program no way to select a layout
// (GNOME, weston) and for the offscreen platform: typing stays in the
// layout the user selected.
class TNoLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  void SwitchToRussian() override {}
};
