// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "shell_services.h"

// The clipboard on X11. Another program's text is read by a selection
// reader of our own (x11_selection_reader.h), which waits for a silent
// owner this long in all and tells a dead or silent one from an empty
// clipboard. This program's own text comes from Qt directly: the thread
// that would answer our own question is the one that waits.
class TX11Clipboard : public TClipboard {
 public:
  static constexpr std::chrono::milliseconds kSilenceLimit{2000};

  std::string ReadText() override;
};
