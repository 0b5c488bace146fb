// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

// A size given at 96 dots per inch, in the widget's pixels: the window and
// its buttons are laid out at 96 dpi and grow with the screen's density.
inline int ScaleFrom96(const QWidget& widget, int pixels) {
  return qRound(pixels * widget.logicalDpiY() / 96.0);
}
