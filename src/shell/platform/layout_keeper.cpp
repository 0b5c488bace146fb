// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/layout_keeper.h"

#include <utility>

TSelectingLayoutSwitch::TSelectingLayoutSwitch(std::unique_ptr<TLayoutSelector> selector)
    : selector_(std::move(selector)) {}

void TSelectingLayoutSwitch::SwitchToRussian() {
  const std::optional<TLayoutState> state = selector_->Read();
  if (!state || state->Russian.empty() || state->Active == state->Russian) {
    return;
  }
  selector_->Select(state->Russian);
}

TLayoutKeeper::TLayoutKeeper(std::unique_ptr<TLayoutSelector> selector)
    : selector_(std::move(selector)) {}

void TLayoutKeeper::SwitchToRussian() {
  const std::optional<TLayoutState> state = selector_->Read();
  if (!state || state->Russian.empty()) return;
  // Already Russian: an earlier switch of ours may still be armed.
  if (state->Active == state->Russian) return;
  if (!selector_->Select(state->Russian)) return;
  outside_ = state->Active;
  own_ = state->Russian;
  armed_ = true;
  givenBack_ = false;
}

void TLayoutKeeper::ApplicationStateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  if (active == active_) return;
  active_ = active;
  if (active) {
    Activated();
  } else {
    Deactivated();
  }
}

void TLayoutKeeper::Deactivated() {
  if (!armed_) return;
  const std::optional<TLayoutState> state = selector_->Read();
  // The user chose another layout while typing here: that choice stays.
  if (!state || state->Active != own_) {
    armed_ = false;
    return;
  }
  givenBack_ = selector_->Select(outside_);
  armed_ = givenBack_;
}

void TLayoutKeeper::Activated() {
  if (!givenBack_) return;
  givenBack_ = false;
  const std::optional<TLayoutState> state = selector_->Read();
  if (!state || !selector_->Select(own_)) {
    armed_ = false;
    return;
  }
  // What the user had elsewhere meanwhile is what we give back next time.
  outside_ = state->Active;
}
