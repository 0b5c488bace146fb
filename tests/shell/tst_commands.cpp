// SPDX-License-Identifier: GPL-3.0-or-later

// The paste and write commands of the window, with fakes for the clipboard,
// the file chooser and the message boxes, and real files.
#include <memory>
#include <string>

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "fakes.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "progress_bar.h"
#include "set_editor.h"
#include "setconv/set_convert.h"
#include "window_probes.h"

namespace {

// Expected text of the information box for a refused paste; the CR LF is part of the text.
const QString kRefused = QStringLiteral("Неправильные данные \r\nв буфере обмена");

// Expected text after a successful write: the message, CR LF, then the full path.
QString Written(const QString& fileName) {
  return QStringLiteral("Сет записан в файл \r\n") + fileName;
}

// True only when an override cursor is set and it is the wait cursor; with no override cursor it
// is false.
bool IsBusy() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

}  // namespace

class TestCommands : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void acceptedPasteFillsEditorAndEnablesWrite();
  void pasteSwitchesLayoutBeforeTouchingTheEditor();
  void refusedPasteKeepsLinesAndDisablesWrite_data();
  void refusedPasteKeepsLinesAndDisablesWrite();
  void unreadableClipboardChangesNothing();
  void setTooLargeForEditorChangesNothing();

  void windowWritesWhatTheConverterWrites_data();
  void windowWritesWhatTheConverterWrites();
  void writeShowsFullBarThenResetsIt();
  void emptyEditorWritesEmptyFile();
  void writeTakesTheLinesAsEdited();
  void cancelWritesNothingAndShowsNothing();
  void secondWriteOffersTheFirstName();
  void failedWriteShowsErrorAndKeepsTheBar_data();
  void failedWriteShowsErrorAndKeepsTheBar();
  void busyCursorWhileWorkingNeverOverABox();

 private:
  void Paste(const std::string& text);
  // Writes through the chooser's answer; the file's bytes.
  QByteArray Write(const QString& fileName, int filterIndex = 0);
  QString PathFor(const QString& name) const { return dir_->filePath(name); }
  bool DirIsEmpty() const { return QDir(dir_->path()).isEmpty(); }

  std::unique_ptr<QTemporaryDir> dir_;
  TFakeServices fakes_;
  // Rebuilt in each init after fakes_ and the folder, so every test starts with zero counts and a
  // fresh window.
  std::unique_ptr<TfrmSet> frm_;
};

// The fakes are replaced before the window is built, because the window takes the services at
// construction.
void TestCommands::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  fakes_ = TFakeServices();
  frm_ = std::make_unique<TfrmSet>(fakes_.Services());
}

// Only the window goes here; the next init replaces dir_, and the QTemporaryDir then removes the
// previous folder with its files.
void TestCommands::cleanup() { frm_.reset(); }

// The window reads the text through the clipboard factory, as it would from the real clipboard.
void TestCommands::Paste(const std::string& text) {
  fakes_.Clipboard->Text = text;
  frm_->frsbCopyFromClip->click();
}

// The answer is set before the click, because the chooser returns it during the click.
QByteArray TestCommands::Write(const QString& fileName, int filterIndex) {
  fakes_.Chooser->Answer = TChosenFile{fileName, filterIndex};
  frm_->frsbWriteSet->click();
  return FileBytes(fileName);
}

// The expected lines show that only fields closed by ';' become lines: of main_setting, alpha,
// empty, "", beta, gamma, the empty and "" fields are left out and gamma has no closing ';'.
void TestCommands::acceptedPasteFillsEditorAndEnablesWrite() {
  Paste("main_setting;alpha;;\"\";beta;gamma");
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "alpha", "beta"}));
  QVERIFY(frm_->frsbWriteSet->isEnabled());
  QCOMPARE(frm_->pbWriteFile->Position(), 0);
  QCOMPARE(fakes_.Layout->Calls, 1);
  QVERIFY(fakes_.Boxes->Shown.empty());

  // Every accepted paste switches the layout again and replaces the lines.
  Paste("main_setting;Параметр=1;");
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "Параметр=1"}));
  QCOMPARE(fakes_.Layout->Calls, 2);
}

// The bar is set to 7 so the test can see the accepted paste put it back to 0.
void TestCommands::pasteSwitchesLayoutBeforeTouchingTheEditor() {
  Paste("main_setting;old;");
  frm_->pbWriteFile->SetPosition(7);
  QStringList linesAtSwitch;
  // Captures the lines while the layout switch runs; getting the old lines proves the switch comes
  // before the editor changes.
  fakes_.Layout->OnSwitch = [&] { linesAtSwitch = EditorLines(*frm_->reSet); };
  Paste("main_setting;new;");
  QCOMPARE(linesAtSwitch, QStringList({"main_setting", "old"}));
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "new"}));
  QCOMPARE(frm_->pbWriteFile->Position(), 0);
}

// Each row is refused because the text does not start with exactly main_setting at its first byte.
void TestCommands::refusedPasteKeepsLinesAndDisablesWrite_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addRow("blank first") << QByteArray(" main_setting;alpha;");
  QTest::addRow("line break first") << QByteArray("\r\nmain_setting;alpha;");
  QTest::addRow("quote first") << QByteArray("\"main_setting\";alpha;");
  QTest::addRow("capital") << QByteArray("Main_setting;alpha;");
  QTest::addRow("marker cut short") << QByteArray("main_settin");
  QTest::addRow("empty") << QByteArray();
}

void TestCommands::refusedPasteKeepsLinesAndDisablesWrite() {
  QFETCH(QByteArray, text);
  // An accepted paste first, so the refused one has lines, a switch count of 1 and a bar position
  // to leave alone.
  Paste("main_setting;alpha;");
  frm_->pbWriteFile->SetPosition(3);
  Paste(text.toStdString());

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("information"));
  QCOMPARE(fakes_.Boxes->Shown[0].Text, kRefused);
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "alpha"}));
  QVERIFY(!frm_->frsbWriteSet->isEnabled());
  // Still 1: a refused paste does not switch the layout.
  QCOMPARE(fakes_.Layout->Calls, 1);
  QCOMPARE(frm_->pbWriteFile->Position(), 3);
}

// Unlike a refused paste, a clipboard that cannot be read leaves Write enabled, and the box is an
// error box.
void TestCommands::unreadableClipboardChangesNothing() {
  Paste("main_setting;alpha;");
  frm_->pbWriteFile->SetPosition(3);
  fakes_.Clipboard->Unreadable = true;
  frm_->frsbCopyFromClip->click();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("error"));
  // The thrown message had no dot; the window's error path adds it.
  QCOMPARE(fakes_.Boxes->Shown[0].Text, QStringLiteral("Cannot open clipboard."));
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "alpha"}));
  QVERIFY(frm_->frsbWriteSet->isEnabled());
  QCOMPARE(frm_->pbWriteFile->Position(), 3);
  QCOMPARE(fakes_.Layout->Calls, 1);
}

// A set one field too large is shown as an error; the editor, the Write button and the layout
// switch stay as they were.
void TestCommands::setTooLargeForEditorChangesNothing() {
  Paste("main_setting;alpha;");
  // Each field of 99 bytes is an editor line of 99 characters and its line
  // break: one field more than the editor holds.
  const std::string field = std::string(98, 'x') + ';';
  // With the 16 777 215 in the message, 16 777 215 / 99 = 169 466, plus 1 gives 169 467 fields,
  // and 169 467 × 99 = 16 777 233.
  const std::size_t fields = TSetEditor::kMaxLength / 99 + 1;
  std::string text = "main_setting;";
  text.reserve(text.size() + fields * field.size());
  for (std::size_t i = 0; i < fields; ++i) text += field;
  Paste(text);

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("error"));
  QCOMPARE(fakes_.Boxes->Shown[0].Text,
           QStringLiteral("Сет не помещается в редактор: ему нужно 16\u00A0777\u00A0246 "
                          "символов, а редактор вмещает не больше 16\u00A0777\u00A0215."));
  // The 13 is main_setting and its line break: 13 + 16 777 233 = 16 777 246, the size in the
  // message.
  QCOMPARE(13 + fields * 99, std::size_t{16'777'246});
  QCOMPARE(EditorLines(*frm_->reSet), QStringList({"main_setting", "alpha"}));
  QVERIFY(frm_->frsbWriteSet->isEnabled());
  QCOMPARE(fakes_.Layout->Calls, 1);
}

void TestCommands::windowWritesWhatTheConverterWrites_data() {
  QTest::addColumn<QByteArray>("text");
  // When a row gives a file, the converter's output is also checked against it.
  QTest::addColumn<QByteArray>("file");  // empty: as pellamar-convert writes
  QTest::addRow("blank lines left out")
      << QByteArray("main_setting;alpha;\n;   ;beta;") << QByteArray();
  QTest::addRow("CR LF in a field: two lines") << QByteArray("main_setting;alpha\r\nbeta;")
                                               << QByteArray("main_setting\r\nalpha\r\nbeta\r\n");
  QTest::addRow("lone LF and lone CR") << QByteArray("main_setting;a\nb\rc\r\rd;") << QByteArray();
  QTest::addRow("inner blanks kept, outer trimmed")
      << QByteArray("main_setting;\t a  b \t;") << QByteArray();
  QTest::addRow("quotes dropped") << QByteArray("main_setting;\"x;y\";\"\";") << QByteArray();
  QTest::addRow("Cyrillic") << QByteArray("main_setting;Лот=0.1;Комментарий=Сет;")
                            << QByteArray("main_setting\r\nЛот=0.1\r\nКомментарий=Сет\r\n");
  QTest::addRow("no-break space and line separator")
      << QByteArray("main_setting;a\u00A0b;c\u2028d;") << QByteArray();
  QTest::addRow("characters Qt takes as block breaks")
      << QByteArray("main_setting;a\u2029b;\uFDD0c\uFDD1;\u2029;") << QByteArray();
  QTest::addRow("object character and emoji")
      << QByteArray("main_setting;a\uFFFCb;\U0001F600;") << QByteArray();
  // The marker alone has no ';', so no line comes from it.
  QTest::addRow("marker alone: empty file") << QByteArray("main_setting") << QByteArray();
}

// The converter must accept the text first; the window's file must then match the converter's
// output byte for byte.
void TestCommands::windowWritesWhatTheConverterWrites() {
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, file);
  std::string converted;
  QVERIFY(setconv::ConvertSetText(text.toStdString(), converted));
  if (!file.isEmpty()) QCOMPARE(QByteArray::fromStdString(converted), file);

  Paste(text.toStdString());
  QCOMPARE(Write(PathFor("out.set")), QByteArray::fromStdString(converted));
}

void TestCommands::writeShowsFullBarThenResetsIt() {
  Paste("main_setting;alpha;");
  // The bar value is read while the box would be on screen, so the window is shown and exposed
  // first.
  frm_->show();
  QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
  int valueAtMessage = -1;
  fakes_.Boxes->OnShow = [&](const TShownBox&) { valueAtMessage = frm_->pbWriteFile->value(); };
  const QString fileName = PathFor("a.set");
  // Each line is written with CR LF.
  QCOMPARE(Write(fileName), QByteArray("main_setting\r\nalpha\r\n"));

  // The bar is full while the success box is up; both position and value are back to 0 once it is
  // gone.
  QCOMPARE(valueAtMessage, TProgressBar::kScale);
  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("information"));
  QCOMPARE(fakes_.Boxes->Shown[0].Text, Written(fileName));
  QCOMPARE(frm_->pbWriteFile->Position(), 0);
  QCOMPARE(frm_->pbWriteFile->value(), 0);
}

void TestCommands::emptyEditorWritesEmptyFile() {
  // The marker alone gives zero editor lines, yet Write stays enabled and creates an empty file.
  Paste("main_setting");
  QCOMPARE(frm_->reSet->LineCount(), std::size_t{0});
  QVERIFY(frm_->frsbWriteSet->isEnabled());
  int valueAtMessage = -1;
  fakes_.Boxes->OnShow = [&](const TShownBox&) { valueAtMessage = frm_->pbWriteFile->value(); };
  const QString fileName = PathFor("empty.set");
  QCOMPARE(Write(fileName), QByteArray());
  QVERIFY(QFile::exists(fileName));
  QCOMPARE(valueAtMessage, TProgressBar::kScale);
  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Text, Written(fileName));
}

// The file is built from the editor as edited, not from the pasted text, and a wrapped line is
// still written as one line.
void TestCommands::writeTakesTheLinesAsEdited() {
  Paste("main_setting;alpha;beta;");
  frm_->show();
  QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
  TSetEditor& editor = *frm_->reSet;
  // Delete the line "alpha", then type a long line after the last one,
  // which the editor shows wrapped.
  QTextCursor cursor(editor.document()->findBlockByNumber(1));
  // BlockUnderCursor takes the block and the line break before it, so the alpha line goes away
  // whole.
  cursor.select(QTextCursor::BlockUnderCursor);
  cursor.removeSelectedText();
  editor.moveCursor(QTextCursor::End);
  const QString longLine = QStringLiteral("Комментарий=") + QString(400, u'ж');
  TypeText(&editor, longLine);
  // The long line must really wrap on screen, or the check below would prove nothing about
  // wrapping.
  QVERIFY(editor.document()->lastBlock().layout()->lineCount() > 1);

  // Editor text is written as UTF-8.
  QCOMPARE(Write(PathFor("edited.set")), "main_setting\r\nbeta\r\n" + longLine.toUtf8() + "\r\n");
}

// A cancel writes no file and shows no box, yet the bar still goes back to 0, unlike a failed
// write.
void TestCommands::cancelWritesNothingAndShowsNothing() {
  Paste("main_setting;alpha;");
  frm_->pbWriteFile->SetPosition(5);
  fakes_.Chooser->Answer.reset();
  frm_->frsbWriteSet->click();
  QCOMPARE(fakes_.Chooser->Offered.size(), std::size_t{1});
  QVERIFY(DirIsEmpty());
  QVERIFY(fakes_.Boxes->Shown.empty());
  QCOMPARE(frm_->pbWriteFile->Position(), 0);
}

void TestCommands::secondWriteOffersTheFirstName() {
  Paste("main_setting;alpha;");
  const QString first = PathFor("first.txt");
  // Filter index 1 chosen with the first file; the two clicks after it are cancelled.
  Write(first, 1);
  fakes_.Chooser->Answer.reset();
  frm_->frsbWriteSet->click();
  frm_->frsbWriteSet->click();

  const std::vector<TFileChoice>& offered = fakes_.Chooser->Offered;
  QCOMPARE(offered.size(), std::size_t{3});
  // The first offer has no name and filter 0; later offers repeat the confirmed name and filter,
  // even after a cancel.
  QCOMPARE(offered[0].Title, QStringLiteral("Выбор имени *.set файла"));
  QVERIFY(offered[0].FileName.isEmpty());
  QCOMPARE(offered[0].FilterIndex, 0);
  for (std::size_t i : {1, 2}) {
    QCOMPARE(offered[i].FileName, first);
    QCOMPARE(offered[i].FilterIndex, 1);
  }
}

void TestCommands::failedWriteShowsErrorAndKeepsTheBar_data() {
  // An empty name makes the chosen path the test's folder itself, which cannot be opened as a
  // file.
  QTest::addColumn<QString>("name");  // in the test's folder
  QTest::addColumn<QString>("error");
  QTest::addRow("missing folder") << "missing/a.set"
                                  << "Invalid filename.";
  QTest::addRow("name too long for the system") << QString(300, u'n') + ".set"
                                                << "Invalid filename.";
  QTest::addRow("a folder") << ""
                            << "File access denied.";
}

void TestCommands::failedWriteShowsErrorAndKeepsTheBar() {
  QFETCH(QString, name);
  QFETCH(QString, error);
  Paste("main_setting;alpha;");
  // A failed write leaves the bar at 7, while success and cancel put it back to 0.
  frm_->pbWriteFile->SetPosition(7);
  fakes_.Chooser->Answer = TChosenFile{PathFor(name), 0};
  frm_->frsbWriteSet->click();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("error"));
  QCOMPARE(fakes_.Boxes->Shown[0].Text, error);
  QCOMPARE(frm_->pbWriteFile->Position(), 7);
  QVERIFY(DirIsEmpty());
  // The next chooser offers the name that failed, to be mended.
  frm_->frsbWriteSet->click();
  // The chooser is offered the name that failed.
  QCOMPARE(fakes_.Chooser->Offered.back().FileName, PathFor(name));
}

// The wait cursor must be set while the clipboard is read and while the bar moves during a write,
// and removed before every box.
void TestCommands::busyCursorWhileWorkingNeverOverABox() {
  bool busyWhileReading = false;
  bool busyWhileWriting = false;
  int boxesOverBusy = 0;
  fakes_.Clipboard->OnRead = [&] { busyWhileReading = IsBusy(); };
  // Set once and never cleared, so a single busy moment during the write is enough.
  connect(frm_->pbWriteFile, &QProgressBar::valueChanged,
          [&] { busyWhileWriting = busyWhileWriting || IsBusy(); });
  // Adding a bool adds 1 for each box shown under the wait cursor.
  fakes_.Boxes->OnShow = [&](const TShownBox&) { boxesOverBusy += IsBusy(); };

  Paste("main_setting;alpha;");
  QVERIFY(busyWhileReading);
  Write(PathFor("a.set"));
  QVERIFY(busyWhileWriting);
  Write(PathFor("missing/a.set"));
  Paste("refused");
  fakes_.Clipboard->Unreadable = true;
  frm_->frsbCopyFromClip->click();

  // Four boxes: the write's success, the write to a missing folder, the refused paste and the
  // unreadable clipboard.
  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{4});
  QCOMPARE(boxesOverBusy, 0);
  // No override cursor is left behind after any of these paths.
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
