// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QObject>

#include "platform/layout_selector.h"
#include "shell_services.h"

// Selects the Russian layout and nothing more: for desktops that keep a
// layout per window or per program by themselves.
class TSelectingLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  explicit TSelectingLayoutSwitch(std::unique_ptr<TLayoutSelector> selector);
  void SwitchToRussian() override;

 private:
  std::unique_ptr<TLayoutSelector> selector_;
};

// Selects the Russian layout for this program alone on a desktop whose
// layout is global: when the program loses the activation it gives back the
// layout that was active before its last switch, unless the user changed
// the layout meanwhile, and when it is activated again it selects its own
// layout again.
class TLayoutKeeper : public QObject, public TKeyboardLayoutSwitch {
  Q_OBJECT

 public:
  explicit TLayoutKeeper(std::unique_ptr<TLayoutSelector> selector);
  void SwitchToRussian() override;
  void ApplicationStateChanged(Qt::ApplicationState state);

 private:
  void Deactivated();
  void Activated();

  std::unique_ptr<TLayoutSelector> selector_;
  bool active_ = false;
  bool armed_ = false;      // own_ is ours to give back
  bool givenBack_ = false;  // outside_ was selected when we lost activation
  TLayoutChoice own_;       // what our last switch selected
  TLayoutChoice outside_;   // what the rest of the desktop had
};
