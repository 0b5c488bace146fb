// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel.h"

#include <qdrawutil.h>
#include <QPainter>

namespace {

// Draws a bevel on the rectangle's edge and returns what it leaves inside.
QRect DrawBevel(QPainter& painter, const QPalette& palette, QRect rect, TBevel bevel) {
  // With no bevel the rectangle comes back whole, so a missing outer bevel lets the inner one draw
  // on the widget's edge.
  if (bevel == TBevel::None) return rect;
  // The last argument is a line width of 1, which matches the single pixel taken off each side
  // below.
  qDrawShadePanel(&painter, rect, palette, bevel == TBevel::Lowered, 1);
  return rect.adjusted(1, 1, -1, -1);
}

}  // namespace

TPanel::TPanel(QWidget* parent, TBevel outer, TBevel inner)
    : QWidget(parent), outer_(outer), inner_(inner) {
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // Margins equal to the bevels keep layout children inside them: a lowered outer and raised inner
  // bevel give 2 pixels on each side.
  const int bevels = BevelsWidth();
  setContentsMargins(bevels, bevels, bevels, bevels);
}

int TPanel::BevelsWidth() const { return (outer_ != TBevel::None) + (inner_ != TBevel::None); }

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = DrawBevel(painter, palette(), rect(), outer_);
  DrawBevel(painter, palette(), inside, inner_);
}
