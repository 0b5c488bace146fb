// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/layout_selector.h"

// A keyboard of sway's that has a Russian layout among its own.
struct TSwayKeyboard {
  QString Identifier;
  int ActiveIndex = 0;
  int RussianIndex = 0;
  friend bool operator==(const TSwayKeyboard&, const TSwayKeyboard&) = default;
};

// The keyboards of a GET_INPUTS reply whose xkb_layout_names hold a Russian
// layout, each once, with the index of the first Russian one. Any other
// reply gives none.
std::vector<TSwayKeyboard> SwayRussianKeyboards(const QByteArray& inputsJson);

// The command that selects a layout of one keyboard, or none where the
// identifier cannot be quoted safely.
std::optional<QByteArray> SwaySwitchCommand(const QString& identifier, int index);

// Selects layouts through the IPC socket of sway or of a compositor that
// speaks its protocol, one connection per call.
class TSwayLayoutSelector : public TLayoutSelector {
 public:
  explicit TSwayLayoutSelector(QString socketPath);
  std::optional<TLayoutState> Read() override;
  bool Select(const TLayoutChoice& choice) override;

 private:
  QString socketPath_;
};
