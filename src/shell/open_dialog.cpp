// SPDX-License-Identifier: GPL-3.0-or-later

#include "open_dialog.h"

#include <utility>

namespace {

// "*.set" and ".set" both mean the suffix "set".
QString BareSuffix(const QString& ext) {
  // Skips a leading star and then a dot after it: "*.set" gives start 2 and "set", ".set" gives 1,
  // while "set" and an empty string come back unchanged.
  qsizetype start = 0;
  if (ext.startsWith(u'*')) ++start;
  if (ext.mid(start).startsWith(u'.')) ++start;
  return ext.mid(start);
}

}  // namespace

TOpenDialog::TOpenDialog(std::shared_ptr<TFileChooser> chooser, QObject* owner)
    : QObject(owner), chooser_(std::move(chooser)) {}

QStringList TOpenDialog::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Reads the parts two at a time, so an odd description without a pattern is dropped: "A|*.a|B"
  // gives only "A (*.a)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
  }
  return filters;
}

bool TOpenDialog::Execute(QWidget* parent) {
  TFileChoice choice;
  choice.Title = title_;
  choice.NameFilters = NameFilters(filter_);
  // The chooser counts filters from 0 and this class from 1, so the starting value 1 selects the
  // first filter.
  choice.FilterIndex = filterIndex_ - 1;
  choice.DefaultSuffix = BareSuffix(defaultExt_);
  choice.FileName = fileName_;
  const std::optional<TChosenFile> chosen = chooser_->Choose(parent, choice);
  if (!chosen) return false;
  fileName_ = chosen->FileName;
  // A negative index from the chooser keeps the filter remembered before.
  if (chosen->FilterIndex >= 0) filterIndex_ = chosen->FilterIndex + 1;
  return true;
}
