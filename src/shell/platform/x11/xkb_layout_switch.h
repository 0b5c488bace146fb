#pragma once

#include <optional>
#include <string_view>

#include "shell_services.h"

// Locks the XKB group whose layout is Russian on an X11 display. The user's
// keymap configuration is never changed: where no Russian group is
// configured, or on Wayland or the offscreen platform, it does nothing.
class TXkbLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  void SwitchToRussian() override;
};

// The group of the Russian layout in the root window's _XKB_RULES_NAMES
// property (rules, model, layouts, variants and options, each ended by a
// NUL): layouts "us,ru" give group 1.
std::optional<int> RussianGroupFromRulesNames(std::string_view property);

// True for the XKB group names of the Russian layouts: "Russian",
// "Russian (phonetic)", ...
bool IsRussianGroupName(std::string_view name);
