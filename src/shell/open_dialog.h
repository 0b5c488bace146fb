// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "shell_services.h"

class QWidget;

// An open-file chooser that keeps its settings and remembers the last
// confirmed choice between runs, over the platform's TFileChooser.
class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  TOpenDialog(std::shared_ptr<TFileChooser> chooser, QObject* owner);

  void SetTitle(const QString& title) { title_ = title; }
  // Pairs of description and pattern, all separated by "|":
  // "Set файлы|*.set|TXT файлы|*.txt".
  void SetFilter(const QString& filter) { filter_ = filter; }
  // "*.set" or "set": what a bare name gets while the first filter is
  // selected.
  void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }

  QString Title() const { return title_; }
  QString Filter() const { return filter_; }
  QString DefaultExt() const { return defaultExt_; }
  // The name last confirmed, empty before the first.
  QString FileName() const { return fileName_; }
  // The filter of the last confirmed choice, counted from 1.
  int FilterIndex() const { return filterIndex_; }

  // Runs the chooser; false when the user cancels, which changes nothing.
  bool Execute(QWidget* parent);

  // "Set файлы|*.set|TXT файлы|*.txt" as Qt's "Set файлы (*.set)", ...
  static QStringList NameFilters(const QString& filter);

 private:
  std::shared_ptr<TFileChooser> chooser_;
  QString title_;
  QString filter_;
  QString defaultExt_;
  QString fileName_;
  int filterIndex_ = 1;
};
