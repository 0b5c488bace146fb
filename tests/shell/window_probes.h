// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the window tests read back and type: the editor's lines as the
// commands see them, a written file's bytes, text typed key by key.

#include <cstddef>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QStringList>

#include "set_editor.h"

inline QStringList EditorLines(const TSetEditor& editor) {
  QStringList lines;
  for (std::size_t i = 0; i < editor.LineCount(); ++i) lines << editor.LineText(i);
  return lines;
}

inline QByteArray FileBytes(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return "(no file)";
  return file.readAll();
}

// Types text as key presses that carry it, as an input method would: one
// for each character.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(widget, &press);
  }
}
