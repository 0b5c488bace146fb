// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_guard.h"

#include <exception>

#include <QCoreApplication>
#include <QFileInfo>
#include <QtDebug>

#include "setconv/errors.h"

QString ApplicationTitle(const QString& programPath) {
  const QString fileName = QFileInfo(programPath).fileName();
  const QString name = fileName.left(fileName.indexOf(u'.'));  // all without a dot
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

QString CurrentErrorText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return QString::fromStdString(setconv::ErrorBoxText(error.what()));
  } catch (...) {
    return QStringLiteral("Unexpected error.");
  }
}

void ShowErrorText(TMessageBoxes& boxes, QWidget* parent, const QString& text) noexcept {
  try {
    boxes.ShowError(parent, ApplicationTitle(), text);
  } catch (...) {
    try {
      qCritical().noquote() << text;
    } catch (...) {
      // Nothing is left to tell the user with.
    }
  }
}

void ShowCurrentError(TMessageBoxes& boxes, QWidget* parent) noexcept {
  QString text;
  try {
    text = CurrentErrorText();
  } catch (...) {
    // Out of memory while building the text: an empty box still tells.
  }
  ShowErrorText(boxes, parent, text);
}
