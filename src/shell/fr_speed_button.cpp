// SPDX-License-Identifier: GPL-3.0-or-later

#include "fr_speed_button.h"

#include <qdrawutil.h>
#include <QEnterEvent>
#include <QPainter>

#include "dpi_scale.h"
#include "svg_picture.h"

namespace {

// The gap between picture and caption at 96 dots per inch.
constexpr int kSpacingAt96 = 4;

// The emboss of a disabled button uses the shades of an enabled one: the
// disabled group's are too pale to read on the button's face.
QColor EmbossLight(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Light);
}

QColor EmbossShadow(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Dark);
}

}  // namespace

// Each pixel's colour becomes its qGray tone while its alpha is kept; converting to ARGB32 first
// makes every scan line an array of QRgb.
QImage GreyPicture(const QImage& picture) {
  QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int tone = qGray(line[x]);
      line[x] = qRgba(tone, tone, tone, qAlpha(line[x]));
    }
  }
  return grey;
}

// Only pure-black pixels survive, repainted in the given shade with their own alpha; every other
// pixel becomes fully transparent.
QImage DisabledPicture(const QImage& picture, QColor grey) {
  QImage shape = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb shade = grey.rgb();
  for (int y = 0; y < shape.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shape.scanLine(y));
    for (int x = 0; x < shape.width(); ++x) {
      const QRgb pixel = line[x];
      // RGB_MASK drops the alpha, so red, green and blue must all be zero; the alpha test leaves
      // out fully transparent pixels.
      const bool black = (pixel & RGB_MASK) == 0 && qAlpha(pixel) > 0;
      line[x] = black ? qRgba(qRed(shade), qGreen(shade), qBlue(shade), qAlpha(pixel))
                      : qRgba(0, 0, 0, 0);
    }
  }
  return shape;
}

TfrSpeedButton::TfrSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  // The button never takes keyboard focus, so a click leaves focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

void TfrSpeedButton::SetPicture(const QString& svgResource, QSize sizeAt96) {
  svgResource_ = svgResource;
  pictureSizeAt96_ = sizeAt96;
  // Dropping the cached render makes the next paint render the new resource.
  colourPicture_ = QImage();
  update();
}

void TfrSpeedButton::SetLayout(TGlyphLayout layout) {
  layout_ = layout;
  update();
}

QSize TfrSpeedButton::PictureSize() const {
  // No resource gives an empty size, which also removes the gap in Place.
  if (svgResource_.isEmpty()) return {};
  return QSize(ScaleFrom96(*this, pictureSizeAt96_.width()),
               ScaleFrom96(*this, pictureSizeAt96_.height()));
}

QSize TfrSpeedButton::CaptionSize() const {
  return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height());
}

TfrSpeedButton::TPlacement TfrSpeedButton::Place() const {
  const QSize picture = PictureSize();
  const QSize caption = CaptionSize();
  // The gap appears only when both a picture and a caption are present.
  const int spacing = picture.isEmpty() || text().isEmpty() ? 0 : ScaleFrom96(*this, kSpacingAt96);
  TPlacement placement;
  if (layout_ == TGlyphLayout::Top) {
    // The picture sits above the caption and the pair is centred, e.g. height 60, picture 32, gap
    // 4 and caption 16 give top 4 and the caption at y 40.
    const int top = (height() - picture.height() - spacing - caption.height()) / 2;
    placement.Picture = QRect(QPoint((width() - picture.width()) / 2, top), picture);
    placement.Caption =
        QRect(QPoint((width() - caption.width()) / 2, top + picture.height() + spacing), caption);
  } else {
    // The caption goes on the left and the picture to its right, the row centred across and each
    // item centred down.
    const int left = (width() - caption.width() - spacing - picture.width()) / 2;
    placement.Caption = QRect(QPoint(left, (height() - caption.height()) / 2), caption);
    placement.Picture =
        QRect(QPoint(left + caption.width() + spacing, (height() - picture.height()) / 2), picture);
  }
  return placement;
}

QRect TfrSpeedButton::PictureRect() const { return Place().Picture; }

QSize TfrSpeedButton::sizeHint() const {
  const QSize picture = PictureSize();
  const QSize caption = CaptionSize();
  // The margins are twice the scaled gap, 8 pixels at 96 dpi; the stacking direction gets one and
  // a half times that, 12.
  const int margins = 2 * ScaleFrom96(*this, kSpacingAt96);
  if (layout_ == TGlyphLayout::Top) {
    return QSize(qMax(picture.width(), caption.width()) + margins,
                 picture.height() + caption.height() + 3 * margins / 2);
  }
  return QSize(picture.width() + caption.width() + 3 * margins / 2,
               qMax(picture.height(), caption.height()) + margins);
}

QImage TfrSpeedButton::PictureForState() const {
  if (svgResource_.isEmpty()) return {};
  const qreal ratio = devicePixelRatioF();
  // The colour render is redone only when it is missing or the device pixel ratio changed; it is
  // rendered at the ratio's pixel size.
  if (colourPicture_.isNull() || colourPicture_.devicePixelRatio() != ratio) {
    colourPicture_ = RenderSvgPicture(svgResource_, PictureSize() * ratio);
    colourPicture_.setDevicePixelRatio(ratio);
  }
  QImage picture;
  if (!isEnabled()) {
    // The disabled shape uses the same grey as the shadow of the embossed caption.
    picture = DisabledPicture(colourPicture_, EmbossShadow(palette()));
  } else if (hot_ || isDown()) {
    picture = colourPicture_;
  } else {
    picture = GreyPicture(colourPicture_);
  }
  // The ratio is set on the result so drawImage draws it at its logical size.
  picture.setDevicePixelRatio(ratio);
  return picture;
}

void TfrSpeedButton::DrawFrame(QPainter& painter) const {
  // A disabled button and a button at rest draw no frame.
  if (!isEnabled()) return;
  if (isDown()) {
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
  } else if (hot_) {
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
  }
}

void TfrSpeedButton::DrawCaption(QPainter& painter, const QRect& rect) const {
  constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  if (isEnabled()) {
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect, flags, text());
    return;
  }
  // Embossed: a light copy one pixel down and right under a grey one.
  painter.setPen(EmbossLight(palette()));
  painter.drawText(rect.translated(1, 1), flags, text());
  painter.setPen(EmbossShadow(palette()));
  painter.drawText(rect, flags, text());
}

void TfrSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawFrame(painter);
  TPlacement placement = Place();
  // Held down, both picture and caption shift one pixel; PictureRect reports the unshifted place.
  if (isEnabled() && isDown()) {
    placement.Picture.translate(1, 1);
    placement.Caption.translate(1, 1);
  }
  const QImage picture = PictureForState();
  // Nothing is drawn when no resource is set.
  if (!picture.isNull()) painter.drawImage(placement.Picture.topLeft(), picture);
  DrawCaption(painter, placement.Caption);
}

void TfrSpeedButton::enterEvent(QEnterEvent* event) {
  // hot_ selects the raised frame and the colour picture at the next paint.
  hot_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TfrSpeedButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TfrSpeedButton::changeEvent(QEvent* event) {
  // Enabling or disabling repaints, since the frame, the picture and the caption all depend on it.
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}
