// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextObjectInterface>

// The characters that Qt's document takes as breaks wherever they are
// inserted, besides the line breaks: the paragraph separator U+2029 and the
// frame markers U+FDD0 and U+FDD1 end a block, and the line separator U+2028
// breaks the line it is in. In a set line they are characters like any
// other.
bool NeedsStandIn(QChar c);

// The format of an object character that stands in for such a character,
// and the character a format stands in for (0 for any other format).
QTextCharFormat StandInFormat(QChar standsFor);
char16_t StandInFor(const QTextCharFormat& format);

// Draws a stand-in as the code of its character, small and grey inside a
// frame, the way editors show characters that have no glyph of their own.
class TStandInHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr int kObjectType = QTextFormat::UserObject + 1;

  explicit TStandInHandler(QObject* parent) : QObject(parent) {}

  QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                       const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                  int positionInDocument, const QTextFormat& format) override;
};
