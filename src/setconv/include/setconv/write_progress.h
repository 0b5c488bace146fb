// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace setconv {

// The progress sink that WriteSetFile drives.
class WriteProgress {
 public:
  virtual ~WriteProgress() = default;
  virtual void SetMin(std::int64_t value) = 0;
  virtual void SetMax(std::int64_t value) = 0;
  virtual void SetPosition(std::int64_t value) = 0;
};

// A WriteProgress that keeps the range rules of a progress bar: it starts at
// 0 to 100, position 0; a minimum or maximum that would put the maximum below
// the minimum is refused with Error("TProgressBar property out of range") and
// changes nothing; any position is accepted and shown clamped to the range.
// A visual bar derives from it and repaints in Changed().
class RangedProgress : public WriteProgress {
 public:
  void SetMin(std::int64_t value) override;
  void SetMax(std::int64_t value) override;
  void SetPosition(std::int64_t value) override;

  std::int64_t Min() const noexcept { return min_; }
  std::int64_t Max() const noexcept { return max_; }
  std::int64_t Position() const noexcept { return position_; }
  // The position as the bar shows it: clamped to the range.
  std::int64_t ShownPosition() const noexcept;

 protected:
  // Called after every accepted setting.
  virtual void Changed() {}

 private:
  std::int64_t min_ = 0;
  std::int64_t max_ = 100;
  std::int64_t position_ = 0;
};

}  // namespace setconv
