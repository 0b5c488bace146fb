// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProgressBar>

#include "setconv/write_progress.h"

// The write progress as a Qt progress bar, with the range rules of
// setconv::RangedProgress. The Qt bar works on a fixed scale and is touched
// only when the value it shows changes: setValue() on every line of a long
// write would rebuild the bar's text each time, and Qt's styles draw a range
// of 1 to 1 as empty and 0 to 0 as a busy animation. A write runs on the
// user-interface thread, which paints nothing until it ends; QProgressBar
// itself paints at once whenever the change shows, so the bar moves.
class TProgressBar : public QProgressBar, public setconv::RangedProgress {
  Q_OBJECT

 public:
  static constexpr int kScale = 1000;

  explicit TProgressBar(QWidget* parent);

  // The value on the scale 0 to kScale for a range and position: empty
  // below the minimum, full at the maximum and above.
  static int ScaledPosition(std::int64_t min, std::int64_t max, std::int64_t position);

 protected:
  void Changed() override;
};
