// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/write_progress.h"

#include <gtest/gtest.h>

#include "setconv/errors.h"

namespace setconv {
namespace {

// Tests the rules of RangedProgress: it starts at 0 to 100 with position 0 and refuses with Error
// any minimum above the maximum or maximum below the minimum, keeping its old values. It stores
// any position unclamped while ShownPosition clamps it, and calls Changed only for accepted
// settings. Range bundles the three read-back values so one comparison checks them all.
struct Range {
  std::int64_t min, max, position;
  bool operator==(const Range&) const = default;
};

Range RangeOf(const RangedProgress& progress) {
  return {progress.Min(), progress.Max(), progress.Position()};
}

TEST(RangedProgressTest, StartsAtZeroToHundred) {
  const RangedProgress progress;
  EXPECT_EQ(RangeOf(progress), (Range{0, 100, 0}));
}

TEST(RangedProgressTest, RefusesAMaximumBelowTheMinimumAndChangesNothing) {
  RangedProgress progress;
  progress.SetMin(1);
  progress.SetPosition(7);
  // With the minimum at 1, a maximum of 0 lies below it.
  try {
    progress.SetMax(0);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "TProgressBar property out of range");
  }
  EXPECT_EQ(RangeOf(progress), (Range{1, 100, 7}));
}

TEST(RangedProgressTest, RefusesAMinimumAboveTheMaximumAndChangesNothing) {
  RangedProgress progress;
  EXPECT_THROW(progress.SetMin(101), Error);
  EXPECT_EQ(RangeOf(progress), (Range{0, 100, 0}));
  progress.SetMin(100);  // equal ends are a range
  progress.SetMax(100);
  EXPECT_EQ(RangeOf(progress), (Range{100, 100, 0}));
}

TEST(RangedProgressTest, AcceptsAnyPositionAndShowsItClamped) {
  RangedProgress progress;
  progress.SetMin(1);
  progress.SetMax(5);
  // Position keeps the raw 0 while the shown value is raised to the minimum 1, and 9 is shown as
  // the maximum 5.
  progress.SetPosition(0);
  EXPECT_EQ(progress.Position(), 0);
  EXPECT_EQ(progress.ShownPosition(), 1);
  progress.SetPosition(9);
  EXPECT_EQ(progress.ShownPosition(), 5);
  progress.SetPosition(3);
  EXPECT_EQ(progress.ShownPosition(), 3);
}

class CountingProgress : public RangedProgress {
 public:
  int changes = 0;

 protected:
  void Changed() override { ++changes; }
};

TEST(RangedProgressTest, TellsOnlyAcceptedSettings) {
  CountingProgress progress;
  progress.SetMin(1);
  EXPECT_THROW(progress.SetMax(0), Error);
  progress.SetPosition(2);
  // SetMin and SetPosition count; the refused SetMax adds nothing.
  EXPECT_EQ(progress.changes, 2);
}

}  // namespace
}  // namespace setconv
