// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string_view>

#include "platform/layout_selector.h"

// Selects layouts by locking an XKB group on the X11 display of Qt's
// windows; the layout of group n is the nth of the configured ones. The
// user's keymap configuration is never changed. Without an X11 display
// (Wayland, offscreen) it reads nothing and selects nothing.
class TXkbLayoutSelector : public TLayoutSelector {
 public:
  std::optional<TLayoutState> Read() override;
  bool Select(const TLayoutChoice& choice) override;
};

// The group of the Russian layout in the root window's _XKB_RULES_NAMES
// property (rules, model, layouts, variants and options, each ended by a
// NUL): layouts "us,ru" give group 1.
std::optional<int> RussianGroupFromRulesNames(std::string_view property);
