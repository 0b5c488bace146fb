// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/system_clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "setconv/errors.h"

namespace {

// The text's UTF-8 bytes as the owner gave them: Qt's own text() drops a
// byte-order mark at the start, which must reach the acceptance test.
QByteArray Utf8TextOf(const QMimeData& data) {
  for (const QString& format :
       {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
    if (data.hasFormat(format)) return data.data(format);
  }
  return data.text().toUtf8();
}

}  // namespace

std::string PlainTextOf(std::string text) {
  if (const auto nul = text.find('\0'); nul != std::string::npos) {
    text.resize(nul);
  }
  return text;
}

std::string TSystemClipboard::ReadText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) throw setconv::Error("Cannot open clipboard");
  return PlainTextOf(Utf8TextOf(*data).toStdString());
}
