// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

enum class TBevel { None, Lowered, Raised };

// A panel with an outer and an inner one-pixel bevel. QFrame draws a single
// shade only, and a raised inner bevel inside a lowered outer one is two.
// Children placed by a layout sit inside the bevels.
class TPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent, TBevel outer = TBevel::None, TBevel inner = TBevel::None);

  // The width that the bevels take from each side.
  int BevelsWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevel outer_;
  TBevel inner_;
};
