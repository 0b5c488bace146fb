// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/write_progress.h"

#include <algorithm>

#include "setconv/errors.h"

namespace setconv {
namespace {

// Thrown by the range setters below before any field changes, so a rejected value leaves the range
// as it was and Changed is not called.
[[noreturn]] void ThrowOutOfRange() { throw Error("TProgressBar property out of range"); }

}  // namespace

void RangedProgress::SetMin(std::int64_t value) {
  // Min may not rise above the current max.
  if (max_ < value) ThrowOutOfRange();
  min_ = value;
  Changed();
}

void RangedProgress::SetMax(std::int64_t value) {
  // Max may not fall below the current min.
  if (value < min_) ThrowOutOfRange();
  max_ = value;
  Changed();
}

void RangedProgress::SetPosition(std::int64_t value) {
  position_ = value;
  Changed();
}

std::int64_t RangedProgress::ShownPosition() const noexcept {
  // Position itself is stored unclamped; only the shown value is held to the range, e.g. position
  // 150 in 0..100 shows 100.
  return std::clamp(position_, min_, max_);
}

}  // namespace setconv
