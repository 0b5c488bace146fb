// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QSize>
#include <QString>

// Where a flat speed button shows its picture beside its caption.
enum class TGlyphLayout { Top, Right };

// A flat speed button, worked with the mouse alone. At rest: no border and
// the picture in grey tones. Under the mouse: the picture in colour inside a
// raised one-pixel frame. Held down: a sunken frame, picture and caption one
// pixel right and down. Disabled: the caption embossed in grey and, of the
// picture, only the pure-black pixels as a grey shape.
class TfrSpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TfrSpeedButton(QWidget* parent);

  // An SVG resource drawn at the given size at 96 dots per inch.
  void SetPicture(const QString& svgResource, QSize sizeAt96);
  void SetLayout(TGlyphLayout layout);
  TGlyphLayout Layout() const { return layout_; }

  // True while the mouse is over the button.
  bool IsHot() const { return hot_; }
  // Where the picture goes while the button is not held down.
  QRect PictureRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TPlacement {
    QRect Picture;
    QRect Caption;
  };

  TPlacement Place() const;
  QSize PictureSize() const;
  QSize CaptionSize() const;
  QImage PictureForState() const;
  void DrawFrame(QPainter& painter) const;
  void DrawCaption(QPainter& painter, const QRect& rect) const;

  QString svgResource_;
  QSize pictureSizeAt96_;
  TGlyphLayout layout_ = TGlyphLayout::Top;
  bool hot_ = false;
  // The picture as rendered for the current pixel density.
  mutable QImage colourPicture_;
};

// The picture's look at rest: every pixel in its grey tone.
QImage GreyPicture(const QImage& picture);
// The picture's look when disabled: only its pure-black pixels, in grey.
QImage DisabledPicture(const QImage& picture, QColor grey);
