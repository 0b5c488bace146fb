// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "shell_services.h"

// The desktop's clipboard (the Clipboard mode, not the X11 selection) as Qt
// reads it, with Qt's own time limit: what serves every platform but X11,
// and this program's own text on X11.
class TSystemClipboard : public TClipboard {
 public:
  std::string ReadText() override;
};

// The plain text of a clipboard ends at its first NUL.
std::string PlainTextOf(std::string text);
