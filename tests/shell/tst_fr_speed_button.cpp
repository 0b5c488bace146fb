// SPDX-License-Identifier: GPL-3.0-or-later

#include <QEnterEvent>
#include <QSignalSpy>
#include <QtTest>

#include "fr_speed_button.h"
#include "panel.h"

namespace {

// Tests how TfrSpeedButton looks and clicks. Each button is placed on a TPanel, the panel area it
// covers is grabbed as an ARGB32 image, and the pixels that pass small tests are counted.
// HasColour counts a pixel as coloured when it is not fully transparent and its red, green and
// blue are not all equal. CountPixels counts over an inclusive rectangle. TButtonOnPanel builds
// the panel and button and can hover, grab and give the face colour. The look tests cover rest,
// hover, held-down and disabled states (grey, coloured or absent picture; raised, sunken or no
// frame), and the click tests show the panel and drive the mouse with QTest.
bool HasColour(QRgb pixel) {
  return qAlpha(pixel) > 0 && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel));
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  int count = 0;
  // Both bounds are inclusive, as QRect's bottom() and right() are; the area must lie inside the
  // image.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (test(image.pixel(x, y))) ++count;
    }
  }
  return count;
}

// A button on a panel, as the window has them.
struct TButtonOnPanel {
  // Panel is declared before Button, so it is built first and can be handed to the button as its
  // parent.
  TButtonOnPanel(const QString& picture, QSize size, TGlyphLayout layout, const QString& caption)
      : Panel(nullptr), Button(new TfrSpeedButton(&Panel)) {
    Panel.resize(200, 120);
    // The button is 150 by 90 at (10, 10), so at a device pixel ratio of 1 every grabbed image is
    // 150 by 90 with its origin at the button's top-left.
    Button->setGeometry(10, 10, 150, 90);
    Button->setText(caption);
    Button->SetPicture(picture, size);
    Button->SetLayout(layout);
  }

  void Hover() {
    // Sent straight to the button, so it turns hot without a shown window or a real mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(Button, &enter);
  }

  // The button as it shows on its panel.
  QImage Look() {
    // Grabbing the panel over the button's geometry, not the button alone, lets the panel's face
    // show wherever the button paints nothing, so corners equal Face() when no frame is drawn.
    return Panel.grab(Button->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
  }

  QRgb Face() const { return Panel.palette().color(QPalette::Button).rgb(); }

  TPanel Panel;
  TfrSpeedButton* Button;
};

TButtonOnPanel PasteButton() {
  // Returning a braced list initialises the caller's object in place, so the panel with its child
  // button is never copied or moved.
  return {":/icons/paste-set.svg", QSize(24, 24), TGlyphLayout::Top, "Вставить сет из буфера"};
}

}  // namespace

class TestFrSpeedButton : public QObject {
  Q_OBJECT

 private slots:
  void atRestPictureHasNoColourAndNoFrame();
  void underMouseColourAndRaisedFrame();
  void heldDownSunkenAndShiftedOnePixel();
  void disabledWriteButtonShowsCaptionAlone();
  void disabledShowsBlackPixelsAsGreyShape();
  void pictureBesideOrAboveCaption();
  void clickIsReleaseOverPressedButton();
  void disabledTakesNoClicks();
};

void TestFrSpeedButton::atRestPictureHasNoColourAndNoFrame() {
  TButtonOnPanel paste = PasteButton();
  const QImage look = paste.Look();
  const QRect picture = paste.Button->PictureRect();
  // At rest the picture area holds not one coloured pixel.
  QCOMPARE(CountPixels(look, picture, HasColour), 0);
  // The picture is there, in grey tones.
  QVERIFY(CountPixels(look, picture, [&](QRgb p) { return p != paste.Face(); }) > 100);
  const QRect edges = look.rect();
  // Both corners show the panel's face, so no frame is drawn at rest.
  QCOMPARE(look.pixel(edges.topLeft()), paste.Face());
  QCOMPARE(look.pixel(edges.bottomRight()), paste.Face());
}

void TestFrSpeedButton::underMouseColourAndRaisedFrame() {
  TButtonOnPanel paste = PasteButton();
  paste.Hover();
  // IsHot shows that the enter event alone made the button hot.
  QVERIFY(paste.Button->IsHot());
  const QImage look = paste.Look();
  QVERIFY(CountPixels(look, paste.Button->PictureRect(), HasColour) > 100);
  const QPalette& palette = paste.Button->palette();
  // Light at the top-left and Dark at the bottom-right make the raised frame; held down, the two
  // are swapped.
  QCOMPARE(look.pixel(0, 0), palette.color(QPalette::Light).rgb());
  QCOMPARE(look.pixel(look.rect().bottomRight()), palette.color(QPalette::Dark).rgb());

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(paste.Button, &leave);
  // A leave event turns the picture grey again.
  QCOMPARE(CountPixels(paste.Look(), paste.Button->PictureRect(), HasColour), 0);
}

void TestFrSpeedButton::heldDownSunkenAndShiftedOnePixel() {
  TButtonOnPanel paste = PasteButton();
  paste.Hover();
  const QImage hot = paste.Look();
  // setDown presses the button without a mouse, while Hover has left it hot.
  paste.Button->setDown(true);
  const QImage down = paste.Look();
  const QPalette& palette = paste.Button->palette();
  QCOMPARE(down.pixel(0, 0), palette.color(QPalette::Dark).rgb());
  QCOMPARE(down.pixel(down.rect().bottomRight()), palette.color(QPalette::Light).rgb());
  // Picture and caption, everything inside the frame, moved by one pixel.
  const QRect inside = hot.rect().adjusted(2, 2, -3, -3);
  QCOMPARE(down.copy(inside.translated(1, 1)), hot.copy(inside));
}

void TestFrSpeedButton::disabledWriteButtonShowsCaptionAlone() {
  TButtonOnPanel write(":/icons/write-set.svg", QSize(24, 24), TGlyphLayout::Top,
                       "Записать *.set файл");
  write.Button->setEnabled(false);
  write.Hover();  // the mouse changes nothing on a disabled button
  const QImage look = write.Look();
  // Not one pixel of the picture area differs from the face: a disabled write button draws no
  // picture at all.
  QCOMPARE(
      CountPixels(look, write.Button->PictureRect(), [&](QRgb p) { return p != write.Face(); }), 0);
  // The caption is there, embossed in a grey that can be read.
  const int face = qGray(write.Face());
  // Caption pixels are grey and more than 48 grey levels darker than the face, and more than 20 of
  // them must exist over the whole image.
  QVERIFY(CountPixels(look, look.rect(),
                      [&](QRgb p) { return qGray(p) < face - 48 && !HasColour(p); }) > 20);
  // No frame on a disabled button, even after the hover.
  QCOMPARE(look.pixel(0, 0), write.Face());
}

void TestFrSpeedButton::disabledShowsBlackPixelsAsGreyShape() {
  QImage black(4, 1, QImage::Format_ARGB32);
  black.setPixel(0, 0, qRgba(0, 0, 0, 255));  // pure black
  black.setPixel(1, 0, qRgba(0, 0, 0, 128));  // its anti-aliased edge
  black.setPixel(2, 0, qRgba(1, 0, 0, 255));  // nearly black
  black.setPixel(3, 0, qRgba(255, 255, 255, 255));
  // The four pixels fix the expected rule: opaque pure black becomes the given colour, black at
  // half alpha keeps alpha 128, and a pixel one step off black or white becomes fully transparent.
  const QImage shape = DisabledPicture(black, QColor(128, 128, 128));
  QCOMPARE(shape.pixel(0, 0), qRgba(128, 128, 128, 255));
  QCOMPARE(qAlpha(shape.pixel(1, 0)), 128);
  QCOMPARE(qAlpha(shape.pixel(2, 0)), 0);
  QCOMPARE(qAlpha(shape.pixel(3, 0)), 0);

  TButtonOnPanel exit(":/icons/exit.svg", QSize(32, 32), TGlyphLayout::Right, "Выход      ");
  exit.Button->setEnabled(false);
  const QImage look = exit.Look();
  const QRect area = exit.Button->PictureRect();
  QCOMPARE(CountPixels(look, area, HasColour), 0);
  // Disabled, the exit picture still shows as a grey shape of more than 50 pixels that differ from
  // the face, unlike the write button's picture.
  QVERIFY(CountPixels(look, area, [&](QRgb p) { return p != exit.Face(); }) > 50);
}

void TestFrSpeedButton::pictureBesideOrAboveCaption() {
  // Dark means more than 64 grey levels below the face. The areas are in button coordinates, which
  // are also the coordinates of Look's image.
  const auto darkPixels = [](TButtonOnPanel& on, const QRect& area) {
    return CountPixels(on.Look(), area, [&](QRgb p) { return qGray(p) < qGray(on.Face()) - 64; });
  };

  TButtonOnPanel exit(":/icons/exit.svg", QSize(32, 32), TGlyphLayout::Right, "Выход      ");
  const QRect exitPicture = exit.Button->PictureRect();
  QCOMPARE(exitPicture.size(), QSize(32, 32));
  const QRect exitButton = exit.Button->rect();
  // The Right layout puts the picture on the right: moving the right edge by picture.left -
  // button.right - 1 ends the area just before the picture, where the caption's dark pixels are;
  // past the picture's right edge there are none.
  QVERIFY(darkPixels(exit, exitButton.adjusted(0, 0, exitPicture.left() - exitButton.right() - 1,
                                               0)) > 20);
  QCOMPARE(darkPixels(exit, exitButton.adjusted(exitPicture.right() + 1, 0, 0, 0)), 0);

  TButtonOnPanel paste = PasteButton();
  const QRect pastePicture = paste.Button->PictureRect();
  QCOMPARE(pastePicture.size(), QSize(24, 24));
  const QRect pasteButton = paste.Button->rect();
  // The Top layout centres the picture across the button within one pixel, with the caption below
  // it and nothing dark above.
  QVERIFY(qAbs(pastePicture.center().x() - pasteButton.center().x()) <= 1);
  QVERIFY(darkPixels(paste, pasteButton.adjusted(0, pastePicture.bottom() + 1, 0, 0)) > 20);
  QCOMPARE(darkPixels(paste,
                      pasteButton.adjusted(0, 0, 0, pastePicture.top() - pasteButton.bottom() - 1)),
           0);
}

void TestFrSpeedButton::clickIsReleaseOverPressedButton() {
  TButtonOnPanel paste = PasteButton();
  // The panel is shown and exposed so that QTest's mouse events reach a real window.
  paste.Panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&paste.Panel));
  TfrSpeedButton* button = paste.Button;
  QSignalSpy clicks(button, &QAbstractButton::clicked);
  const QPoint inside = button->rect().center();
  const QPoint outside = button->rect().bottomRight() + QPoint(5, 5);

  // A left press and release inside is one click.
  QTest::mouseClick(button, Qt::LeftButton, {}, inside);
  QCOMPARE(clicks.count(), 1);

  // Pressed inside but released outside gives no click.
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  QTest::mouseMove(button, outside);
  QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
  QCOMPARE(clicks.count(), 1);

  // The right button gives no click.
  QTest::mouseClick(button, Qt::RightButton, {}, inside);
  QCOMPARE(clicks.count(), 1);

  // A double click counts as two clicks. Qt delivers the second press of a
  // double click as a press followed by a double-click event.
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  QTest::mouseDClick(button, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  // The double-click sequence adds two clicks, to 3 in all.
  QCOMPARE(clicks.count(), 3);
}

void TestFrSpeedButton::disabledTakesNoClicks() {
  TButtonOnPanel paste = PasteButton();
  paste.Panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&paste.Panel));
  // Disabled after it is shown; a left click at its centre then emits nothing.
  paste.Button->setEnabled(false);
  QSignalSpy clicks(paste.Button, &QAbstractButton::clicked);
  QTest::mouseClick(paste.Button, Qt::LeftButton);
  QCOMPARE(clicks.count(), 0);
}

QTEST_MAIN(TestFrSpeedButton)
#include "tst_fr_speed_button.moc"
