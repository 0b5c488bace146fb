// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's file dialog as the write command's chooser, driven as a user would:
// a name typed into its file-name field and Enter.
#include <functional>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/qt/file_chooser.h"

namespace {

// Tests the Qt file-dialog chooser by calling TQtFileChooser::Choose, which blocks in its modal
// dialog. Meanwhile a 10-millisecond poll timer waits for that dialog to become the active modal
// window, then types into it or presses keys as a user would. Choice builds the TFileChoice each
// test hands over: the shared filter list, a filter index, a default suffix and an optional preset
// file name. ShownDialog and FileNameField find the live dialog and its name field. Each test then
// checks the returned TChosenFile, or its absence after a cancel, against the name that was typed
// or offered.
const QStringList kFilters = {"Set файлы (*.set)", "TXT файлы (*.txt)", "Все файлы (*.*)"};

// filterIndex indexes kFilters, so 1 preselects the text filter; title and default suffix are the
// same for every test.
TFileChoice Choice(int filterIndex, const QString& fileName = QString()) {
  return TFileChoice{QStringLiteral("Выбор имени *.set файла"), kFilters, filterIndex,
                     QStringLiteral("set"), fileName};
}

// Null when no modal widget is active or the active one is not a QFileDialog, so the poll simply
// tries again on its next tick.
QFileDialog* ShownDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }

QLineEdit* FileNameField(QFileDialog* dialog) {
  // fileNameEdit is the object name of the name field in Qt's own, non-native dialog; a dialog
  // without such a child gives null.
  return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Runs the chooser and, once its dialog shows, acts on it.
std::optional<TChosenFile> ChooseAndDo(const TFileChoice& choice,
                                       std::function<void(QFileDialog*)> act) {
  // acted limits the action to one run, although the timer keeps firing until Choose returns.
  bool acted = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QFileDialog* dialog = ShownDialog();
    // Waiting for the dialog's window to be active means the keys that act sends arrive after the
    // dialog has taken focus.
    if (acted || dialog == nullptr || !dialog->isActiveWindow()) return;
    acted = true;
    act(dialog);
  });
  poll.start(10);
  // A dialog that is never closed fails the test rather than hanging it.
  QTimer::singleShot(10'000, [] {
    if (QFileDialog* dialog = ShownDialog()) dialog->reject();
  });
  TQtFileChooser chooser;
  // Choose runs the dialog modally; both timers fire from inside its event loop, and poll stops
  // when it goes out of scope after the return.
  return chooser.Choose(nullptr, choice);
}

std::optional<TChosenFile> ChooseTyping(const TFileChoice& choice, const QString& typed) {
  return ChooseAndDo(choice, [typed](QFileDialog* dialog) {
    QLineEdit* field = FileNameField(dialog);
    // A failed QVERIFY returns from this lambda only; the dialog then stays open until the
    // 10-second timer rejects it.
    QVERIFY(field != nullptr);
    QVERIFY(field->hasFocus());
    // Selecting everything first makes the typed text replace any preset name instead of being
    // added to it.
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
  });
}

}  // namespace

class TestFileChooser : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(dir_.isValid()); }
  void offersTitleFiltersAndLastName();
  void typedNameGetsSetSuffixOnlyUnderSetFilter_data();
  void typedNameGetsSetSuffixOnlyUnderSetFilter();
  void acceptsAnyNameTheWriteMayRefuse_data();
  void acceptsAnyNameTheWriteMayRefuse();
  void offersTheLastNameAsItWas_data();
  void offersTheLastNameAsItWas();
  void existingFileIsTakenWithoutQuestion();
  void cancelChoosesNothing();

 private:
  QTemporaryDir dir_;
};

void TestFileChooser::offersTitleFiltersAndLastName() {
  const QString last = dir_.filePath("last.txt");
  // Filter 1 with a preset path in the temporary folder: the dialog should open in that folder
  // with only last.txt in the field, and Return hands back the full path unchanged.
  const auto chosen = ChooseAndDo(Choice(1, last), [&](QFileDialog* dialog) {
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Выбор имени *.set файла"));
    QCOMPARE(dialog->nameFilters(), kFilters);
    QCOMPARE(dialog->selectedNameFilter(), kFilters[1]);
    QCOMPARE(FileNameField(dialog)->text(), QStringLiteral("last.txt"));
    QCOMPARE(QDir(dialog->directory()), QDir(dir_.path()));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QTest::keyClick(FileNameField(dialog), Qt::Key_Return);
  });
  QVERIFY(chosen.has_value());
  QCOMPARE(chosen->FileName, last);
  QCOMPARE(chosen->FilterIndex, 1);
}

void TestFileChooser::typedNameGetsSetSuffixOnlyUnderSetFilter_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("chosen");
  // Under filter 0, *.set, a bare name gets the default suffix, so eurusd becomes eurusd.set; a
  // name with its own extension, and any name under the other two filters, comes back as typed.
  QTest::addRow("set filter, bare name") << 0 << "eurusd"
                                         << "eurusd.set";
  QTest::addRow("set filter, own extension") << 0 << "eurusd.txt"
                                             << "eurusd.txt";
  QTest::addRow("text filter") << 1 << "eurusd"
                               << "eurusd";
  QTest::addRow("all files") << 2 << "eurusd"
                             << "eurusd";
}

void TestFileChooser::typedNameGetsSetSuffixOnlyUnderSetFilter() {
  QFETCH(int, filter);
  QFETCH(QString, typed);
  QFETCH(QString, chosen);
  // The preset start.set only puts the dialog in the temporary folder, so the relative typed name
  // resolves there, as dir_.filePath(chosen) expects.
  const auto result = ChooseTyping(Choice(filter, dir_.filePath("start.set")), typed);
  QVERIFY(result.has_value());
  QCOMPARE(result->FileName, dir_.filePath(chosen));
  QCOMPARE(result->FilterIndex, filter);
}

void TestFileChooser::acceptsAnyNameTheWriteMayRefuse_data() {
  QTest::addColumn<QString>("name");  // in the test's folder
  QTest::addRow("missing folder") << "missing/folder/a.set";
  // The relative part is 30 + 1 + 240 + 4 = 275 characters, before the temporary folder's path is
  // put in front.
  QTest::addRow("longer than 259 characters")
      << QString(30, u'd') + "/" + QString(240, u'n') + ".set";
  QTest::addRow("name longer than the system takes") << QString(300, u'n') + ".set";
}

void TestFileChooser::acceptsAnyNameTheWriteMayRefuse() {
  QFETCH(QString, name);
  // The 30-character folder is made for every row, so in the long row the folder exists and only
  // the length is at issue.
  QVERIFY(QDir(dir_.path()).mkpath(QString(30, u'd')));
  // An absolute path is typed, so the dialog's starting folder plays no part in the result.
  const QString typed = dir_.filePath(name);
  const auto result = ChooseTyping(Choice(0), typed);
  QVERIFY(result.has_value());
  QCOMPARE(result->FileName, typed);
}

void TestFileChooser::offersTheLastNameAsItWas_data() {
  QTest::addColumn<QString>("name");  // in the test's folder
  QTest::addColumn<bool>("folderExists");
  QTest::addRow("existing folder") << "shown/last.set" << true;
  QTest::addRow("missing folder") << "missing/last.set" << false;
  QTest::addRow("missing folder in a missing one") << "missing/deeper/last.set" << false;
}

void TestFileChooser::offersTheLastNameAsItWas() {
  QFETCH(QString, name);
  QFETCH(bool, folderExists);
  QVERIFY(QDir(dir_.path()).mkpath("shown"));
  QVERIFY(QDir(dir_.path()).mkpath("other"));
  // The dialog shows another folder first, as after an earlier write.
  const QString earlier = dir_.filePath("other/earlier.set");
  QCOMPARE(ChooseTyping(Choice(0), earlier)->FileName, earlier);

  const QString last = dir_.filePath(name);
  const auto chosen = ChooseAndDo(Choice(0, last), [&](QFileDialog* dialog) {
    // An existing folder opens in the dialog with the bare file name in the field; a missing one
    // leaves the whole path in the field as given.
    if (folderExists) {
      QCOMPARE(QDir(dialog->directory()), QFileInfo(last).dir());
      QCOMPARE(FileNameField(dialog)->text(), QFileInfo(last).fileName());
    } else {
      QCOMPARE(FileNameField(dialog)->text(), last);
    }
    QTest::keyClick(FileNameField(dialog), Qt::Key_Return);
  });
  QVERIFY(chosen.has_value());
  QCOMPARE(chosen->FileName, last);
}

void TestFileChooser::existingFileIsTakenWithoutQuestion() {
  const QString existing = dir_.filePath("old.set");
  QFile file(existing);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  // The file exists, and empty; Return alone gets it back, with no overwrite confirmation in
  // between.
  const auto result = ChooseTyping(Choice(0), existing);
  QVERIFY(result.has_value());
  QCOMPARE(result->FileName, existing);
}

void TestFileChooser::cancelChoosesNothing() {
  const auto result = ChooseAndDo(Choice(0), [](QFileDialog* dialog) {
    // Escape rejects the dialog, and a rejected dialog yields no value.
    QTest::keyClick(FileNameField(dialog), Qt::Key_Escape);
  });
  QVERIFY(!result.has_value());
}

QTEST_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
