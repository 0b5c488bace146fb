#pragma once

#include "shell_services.h"

// The desktop's clipboard (the Clipboard mode, not the X11 selection).
class TSystemClipboard : public TClipboard {
 public:
  std::string ReadText() override;
};
