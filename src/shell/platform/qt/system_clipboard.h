#pragma once

#include <chrono>

#include "shell_services.h"

// The desktop's clipboard (the Clipboard mode, not the X11 selection).
class TSystemClipboard : public TClipboard {
 public:
  // How long an X11 clipboard owner may take to say what it holds before
  // its clipboard counts as empty.
  static constexpr std::chrono::milliseconds kOwnerTimeout{2000};

  std::string ReadText() override;

  // True unless an X11 clipboard owner leaves a question about its formats
  // unanswered for that long; true off X11 and without an owner.
  static bool OwnerAnswers(std::chrono::milliseconds timeout);
};
