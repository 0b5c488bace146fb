// SPDX-License-Identifier: GPL-3.0-or-later

#include "progress_bar.h"

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, kScale);
  setTextVisible(false);
  // It fills its panel, as a bar placed as client does.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setValue(ScaledPosition(Min(), Max(), Position()));
}

int TProgressBar::ScaledPosition(std::int64_t min, std::int64_t max, std::int64_t position) {
  if (position < min) return 0;
  if (position >= max) return kScale;
  // In long double, so that no 64-bit range can overflow the differences.
  const auto from = static_cast<long double>(min);
  const long double done =
      (static_cast<long double>(position) - from) / (static_cast<long double>(max) - from);
  return static_cast<int>(done * kScale);
}

void TProgressBar::Changed() {
  const int scaled = ScaledPosition(Min(), Max(), Position());
  if (scaled != value()) setValue(scaled);
}
