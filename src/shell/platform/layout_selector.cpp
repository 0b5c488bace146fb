// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/layout_selector.h"

// The match is exact: "Russian (phonetic)" qualifies, while "russian" and "Russian2" do not.
bool IsRussianGroupName(std::string_view name) {
  return name == "Russian" || name.starts_with("Russian (");
}
