// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QString>

// The layout selected on one keyboard. Keyboard names a device where the
// desktop keeps a layout per keyboard (sway); it is empty where one layout
// serves all keyboards (X11, Plasma).
struct TKeyboardLayout {
  QString Keyboard;
  int Index = 0;
  friend bool operator==(const TKeyboardLayout&, const TKeyboardLayout&) = default;
};

using TLayoutChoice = std::vector<TKeyboardLayout>;

struct TLayoutState {
  TLayoutChoice Active;   // what is selected now
  TLayoutChoice Russian;  // what selects Russian; empty when none is configured
};

// A desktop's own way of selecting one of the layouts the user configured.
// It never changes that configuration. Every call returns within a short
// time limit, and a desktop that does not answer counts as a failure.
class TLayoutSelector {
 public:
  virtual ~TLayoutSelector() = default;
  virtual std::optional<TLayoutState> Read() = 0;
  virtual bool Select(const TLayoutChoice& choice) = 0;
};

// True for the XKB descriptions of the Russian layouts, "Russian",
// "Russian (phonetic)", ...: X11 gives them as group names, sway and Plasma
// as the layouts' long names.
bool IsRussianGroupName(std::string_view name);
