// SPDX-License-Identifier: GPL-3.0-or-later

#include <memory>
#include <stdexcept>

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "error_guard.h"
#include "fakes.h"
#include "platform/qt/message_boxes.h"
#include "setconv/errors.h"

class TestErrorBox : public QObject {
  Q_OBJECT

 private slots:
  void applicationTitle_data();
  void applicationTitle();
  void errorTextGetsItsDot_data();
  void errorTextGetsItsDot();
  void errorOfAnyKindIsShown();
  void guardEndsTheHandlerAndGoesOn();
  void failingBoxDoesNotEscape();
  void errorBoxIsStandard();
  void informationBoxAnswersEnterAndEscape_data();
  void informationBoxAnswersEnterAndEscape();
  void informationBoxIsCentredOnTheScreen();
};

// The title is the last path part cut at its first dot, with its first character kept as it is and
// the rest lower-cased: SetConv.exe gives Setconv, and a name starting with a dot gives an empty
// title.
void TestErrorBox::applicationTitle_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::addRow("installed program") << "/usr/bin/pellamar"
                                     << "pellamar";
  QTest::addRow("extension dropped, rest lowered") << "SetConv.exe"
                                                   << "Setconv";
  QTest::addRow("cut at the first dot") << "My.Tool.bin"
                                        << "My";
  QTest::addRow("upper case") << "/opt/PELLAMAR"
                              << "Pellamar";
  QTest::addRow("dot in a folder only") << "/home/u/tools.d/SetTool"
                                        << "Settool";
  QTest::addRow("cyrillic") << "/home/u/Сеты.bin"
                            << "Сеты";
  QTest::addRow("one letter") << "/usr/bin/P"
                              << "P";
  QTest::addRow("dot first") << "/usr/bin/.hidden"
                             << "";
}

void TestErrorBox::applicationTitle() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(ApplicationTitle(path), title);
}

// A dot is added only when the last character's code is above the dot's: a comma, a blank or a dot
// gets none, a slash, question mark, digit or letter gets one, and an empty text stays empty.
void TestErrorBox::errorTextGetsItsDot_data() {
  QTest::addColumn<QString>("error");
  QTest::addColumn<QString>("shown");
  QTest::addRow("letter") << "File not found"
                          << "File not found.";
  QTest::addRow("digit") << "I/O error 112"
                         << "I/O error 112.";
  QTest::addRow("dot") << "Done."
                       << "Done.";
  QTest::addRow("comma below the dot") << "Stopped,"
                                       << "Stopped,";
  QTest::addRow("blank below the dot") << "Stopped "
                                       << "Stopped ";
  QTest::addRow("slash above the dot") << "Not a folder/"
                                       << "Not a folder/.";
  QTest::addRow("question mark above the dot") << "Why?"
                                               << "Why?.";
  QTest::addRow("cyrillic letter") << "Нет файла"
                                   << "Нет файла.";
  QTest::addRow("empty") << ""
                         << "";
}

void TestErrorBox::errorTextGetsItsDot() {
  QFETCH(QString, error);
  QFETCH(QString, shown);
  TFakeMessageBoxes boxes;
  // The guard catches the throw and shows an error box titled with ApplicationTitle().
  RunGuarded(boxes, nullptr, [&] { throw setconv::Error(error.toStdString()); });
  QCOMPARE(boxes.Shown.size(), std::size_t{1});
  QCOMPARE(boxes.Shown[0].Kind, QStringLiteral("error"));
  QCOMPARE(boxes.Shown[0].Title, ApplicationTitle());
  QCOMPARE(boxes.Shown[0].Text, shown);
}

void TestErrorBox::errorOfAnyKindIsShown() {
  TFakeMessageBoxes boxes;
  // A std::exception shows its what() text with the dot rule applied; a throw of another type
  // shows Unexpected error.
  RunGuarded(boxes, nullptr, [] { throw std::runtime_error("Disk full"); });
  RunGuarded(boxes, nullptr, [] { throw 42; });
  QCOMPARE(boxes.Shown.size(), std::size_t{2});
  QCOMPARE(boxes.Shown[0].Text, QStringLiteral("Disk full."));
  QCOMPARE(boxes.Shown[1].Text, QStringLiteral("Unexpected error."));
}

// A throw ends the handler at once, and the next guarded handler still runs normally.
void TestErrorBox::guardEndsTheHandlerAndGoesOn() {
  TFakeMessageBoxes boxes;
  int reached = 0;
  RunGuarded(boxes, nullptr, [&] {
    reached = 1;
    throw setconv::Error("Invalid filename");
    reached = 2;
  });
  QCOMPARE(reached, 1);
  RunGuarded(boxes, nullptr, [&] { reached = 3; });
  QCOMPARE(reached, 3);
  QCOMPARE(boxes.Shown.size(), std::size_t{1});
}

void TestErrorBox::failingBoxDoesNotEscape() {
  class TBrokenBoxes : public TFakeMessageBoxes {
   public:
    // A ShowError that throws itself.
    void ShowError(QWidget*, const QString&, const QString&) override { throw std::bad_alloc(); }
  } boxes;
  // The failure of the box must not leave RunGuarded; the dotted text is expected as a critical
  // log message.
  QTest::ignoreMessage(QtCriticalMsg, "Invalid filename.");
  RunGuarded(boxes, nullptr, [] { throw setconv::Error("Invalid filename"); });
}

// Critical icon, the given title, plain text and a single Ok button.
void TestErrorBox::errorBoxIsStandard() {
  const std::unique_ptr<QMessageBox> box =
      CreateErrorBox(nullptr, "pellamar", "File access denied.");
  QCOMPARE(box->icon(), QMessageBox::Critical);
  QCOMPARE(box->windowTitle(), QStringLiteral("pellamar"));
  QCOMPARE(box->text(), QStringLiteral("File access denied."));
  QCOMPARE(box->textFormat(), Qt::PlainText);
  QCOMPARE(box->buttons().size(), 1);
  QCOMPARE(box->standardButton(box->buttons().front()), QMessageBox::Ok);
}

void TestErrorBox::informationBoxAnswersEnterAndEscape_data() {
  QTest::addColumn<int>("key");
  QTest::addRow("Enter") << int(Qt::Key_Return);
  QTest::addRow("Escape") << int(Qt::Key_Escape);
}

void TestErrorBox::informationBoxAnswersEnterAndEscape() {
  QFETCH(int, key);
  const std::unique_ptr<QMessageBox> box =
      CreateInformationBox(nullptr, QStringLiteral("Неправильные данные \r\nв буфере обмена"));
  QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
  QCOMPARE(box->icon(), QMessageBox::Information);
  // The CR LF in the text is shown as a plain line break.
  QCOMPARE(box->text(), QStringLiteral("Неправильные данные \nв буфере обмена"));
  QCOMPARE(box->buttons().size(), 1);

  box->show();
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));
  // Enter and Escape both close the box, and both count as a click on Ok.
  QTest::keyClick(box.get(), Qt::Key(key));
  QTRY_VERIFY(!box->isVisible());
  QCOMPARE(box->standardButton(box->clickedButton()), QMessageBox::Ok);
}

void TestErrorBox::informationBoxIsCentredOnTheScreen() {
  QWidget window;
  // Placed far from the screen's centre, so a box centred on its parent would fail the check.
  window.setGeometry(10, 10, 300, 200);  // far from the screen's centre
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const std::unique_ptr<QMessageBox> box =
      CreateInformationBox(&window, QStringLiteral("Сет записан в файл \r\n/tmp/a.set"));
  box->show();
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));
  const QPoint centre = box->screen()->availableGeometry().center();
  // The box is centred on the screen's available area, within 2 pixels, not on its parent.
  QVERIFY2((box->frameGeometry().center() - centre).manhattanLength() <= 2,
           qPrintable(QStringLiteral("box at %1,%2")
                          .arg(box->frameGeometry().center().x())
                          .arg(box->frameGeometry().center().y())));
}

QTEST_MAIN(TestErrorBox)
#include "tst_error_box.moc"
