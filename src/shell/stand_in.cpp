// SPDX-License-Identifier: GPL-3.0-or-later

#include "stand_in.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>

namespace {

constexpr int kStandsForProperty = QTextFormat::UserProperty + 1;
constexpr char16_t kBeginningOfFrame = 0xFDD0;
constexpr char16_t kEndOfFrame = 0xFDD1;

// The label is drawn a little smaller than the text around it.
constexpr qreal kLabelScale = 0.75;
constexpr qreal kPadding = 2;

// The character's code in four uppercase hex digits, zero-padded: the line separator gives "2028".
QString Label(const QTextFormat& format) {
  return QStringLiteral("%1")
      .arg(int(StandInFor(format.toCharFormat())), 4, 16, QLatin1Char('0'))
      .toUpper();
}

// Three quarters of the document's point size, 12 points giving 9; a font without a point size
// gets 7 points.
QFont LabelFont(const QTextDocument& document) {
  QFont font = document.defaultFont();
  font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * kLabelScale : 7);
  if (font.pixelSize() > 0) {
    font.setPixelSize(qMax(1, qRound(font.pixelSize() * kLabelScale)));
  }
  return font;
}

}  // namespace

bool NeedsStandIn(QChar c) {
  const char16_t u = c.unicode();
  return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == kBeginningOfFrame ||
         u == kEndOfFrame;
}

QTextCharFormat StandInFormat(QChar standsFor) {
  QTextCharFormat format;
  format.setObjectType(TStandInHandler::kObjectType);
  // Bottom to bottom with the text and as high as a line of it, so that a
  // line with a stand-in is as high as one without.
  format.setVerticalAlignment(QTextCharFormat::AlignBottom);
  // Stored as an int and read back by StandInFor.
  format.setProperty(kStandsForProperty, int(standsFor.unicode()));
  return format;
}

char16_t StandInFor(const QTextCharFormat& format) {
  if (format.objectType() != TStandInHandler::kObjectType) return 0;
  return char16_t(format.intProperty(kStandsForProperty));
}

// As wide as the label plus padding on both sides, and as high as a line of the document's font,
// so the line keeps its height.
QSizeF TStandInHandler::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
  const QFontMetricsF label(LabelFont(*document));
  const QFontMetricsF text(document->defaultFont());
  return QSizeF(label.horizontalAdvance(Label(format)) + 2 * kPadding, text.height());
}

// The frame is inset by half a pixel so the pen's line falls inside the rectangle; save and
// restore keep the grey pen and small font from reaching the text drawn after it.
void TStandInHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                                 int, const QTextFormat& format) {
  const QColor grey = QGuiApplication::palette().color(QPalette::PlaceholderText);
  painter->save();
  painter->setPen(grey);
  painter->setFont(LabelFont(*document));
  painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
  painter->drawText(rect, Qt::AlignCenter, Label(format));
  painter->restore();
}
