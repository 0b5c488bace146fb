// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QString>

#include "platform/layout_selector.h"

// One entry of Plasma's getLayoutsList: a(sss).
struct TKdeLayoutName {
  QString ShortName;  // "ru"
  QString Variant;    // the middle field; this program does not read it
  QString LongName;   // "Russian (phonetic)"
};

// The index of the first Russian layout: short name "ru", or a Russian
// long name.
std::optional<int> RussianKdeLayoutIndex(const std::vector<TKdeLayoutName>& layouts);

// True when Plasma's keyboard service runs on that bus. Plasma starts it
// only when more than one layout is configured.
bool KdeKeyboardServicePresent(const QDBusConnection& bus);

// True for the kxkbrc switching policies that keep a layout per window or
// per application, which Plasma then looks after by itself.
bool KdeSwitchModeIsPerWindow(const QString& switchMode);

// The [Layout] SwitchMode of the user's kxkbrc; empty when it has none.
QString KdeSwitchMode();

// Selects layouts through Plasma's org.kde.keyboard service.
class TKdeLayoutSelector : public TLayoutSelector {
 public:
  explicit TKdeLayoutSelector(QDBusConnection bus = QDBusConnection::sessionBus());
  std::optional<TLayoutState> Read() override;
  bool Select(const TLayoutChoice& choice) override;

 private:
  QDBusConnection bus_;
};
