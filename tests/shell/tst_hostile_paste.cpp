// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile and huge clipboard texts pasted into the shown window and written
// out: the editor's limit to the character, a million fields, giant fields
// and the editing of such a line, control bytes, invalid UTF-8 and NUL.
// Every paste must leave exactly the lines the text holds and cost at most
// ten times the text's size in memory; the time of each step that keeps the
// window from painting is printed, not checked (bench/paste_stress gives
// the figures of more cases, each in a fresh process).
#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "fakes.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "platform/qt/system_clipboard.h"
#include "progress_bar.h"
#include "set_document.h"
#include "set_editor.h"
#include "setconv/set_convert.h"
#include "window_probes.h"

namespace {

// AddressSanitizer's shadow memory and its quarantine of freed blocks make
// the resident size no measure of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

constexpr qint64 kMemoryFactor = 10;

qint64 StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
  }
  return -1;
}

// How far the process's peak resident memory rises above what it holds
// when this is made, and how long each step keeps the event loop from
// running. Freed memory goes back to the system first, so that an earlier
// test's leftovers do not hide the growth.
class TSteps {
 public:
  explicit TSteps(std::size_t textSize) : textSize_(textSize) {
    malloc_trim(0);
    start_ = StatusBytes("VmRSS");
    // Writing 5 there starts the peak again from the current size.
    std::ofstream peak("/proc/self/clear_refs");
    peak << "5";
    peak.flush();
    measurable_ = kMemoryMeasurable && peak.good() && start_ > 0;
  }

  template <class Work>
  void Run(const char* step, Work&& work) const {
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    if (!measurable_) {
      qInfo("%-20s %6lld ms", step, ms);
      return;
    }
    qInfo("%-20s %6lld ms, peak memory so far %.1f times the text", step, ms,
          double(Growth()) / double(textSize_));
  }

  void CheckMemory(qint64 factor = kMemoryFactor) const {
    if (!measurable_) return;
    QVERIFY2(Growth() < factor * qint64(textSize_),
             qPrintable(QStringLiteral("%1 bytes for a text of %2").arg(Growth()).arg(textSize_)));
  }

 private:
  qint64 Growth() const { return StatusBytes("VmHWM") - start_; }

  std::size_t textSize_;
  qint64 start_ = -1;
  bool measurable_ = false;
};

// The lines as the set file writer reads them.
QStringList WriterLines(const TSetEditor& editor) {
  const TSetDocument::TUtf8Lines source(editor.Document());
  QStringList lines;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const std::string_view line = source.Line(i);
    lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
  }
  return lines;
}

// The editor's document position of a character offset into its first
// line, which the editor holds in pieces; an offset at a piece's edge is
// the next piece's start, or with atPieceEnd the end of the piece before.
int PositionInFirstLine(qsizetype offset, bool atPieceEnd = false) {
  const qsizetype edges = offset / TSetDocument::kPieceLength;
  const bool atEdge = offset > 0 && offset % TSetDocument::kPieceLength == 0;
  return int(offset + edges - (atEdge && atPieceEnd ? 1 : 0));
}

QByteArray Converted(const std::string& text) {
  std::string file;
  if (!setconv::ConvertSetText(text, file)) return "(refused)";
  return QByteArray::fromStdString(file);
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A set whose editor text is exactly that many characters: the marker,
// fields whose bytes and editor characters differ, then lines of 99
// characters and one that makes up the rest. Each line shows as its
// characters in UTF-16 units and a line break.
std::string SetOfEditorLength(qsizetype characters, std::size_t* lines) {
  struct Field {
    const char* text;
    qsizetype shown;  // editor characters, line breaks included
    std::size_t lines;
  };
  static const Field kFields[] = {
      {"main_setting;", 13, 1},
      {"Комментарий=Сет;", 16, 1},       // two bytes, one unit
      {"Смайлик=\U0001F600;", 11, 1},    // four bytes, two units
      {"  \"InpLots\"=0.1 \t;", 12, 1},  // quotes dropped, blanks trimmed
      {"a\r\nb;", 4, 2},                 // CR LF inside: two lines
      {";\"\";", 0, 0},                  // fields that make no line
  };
  std::string text;
  text.reserve(std::size_t(characters) + 64);
  qsizetype shown = 0;
  *lines = 0;
  for (const Field& field : kFields) {
    text += field.text;
    shown += field.shown;
    *lines += field.lines;
  }
  for (int i = 0; characters - shown > 2 * 99; ++i, ++*lines, shown += 99) {
    const std::string name = "InpParameter" + std::to_string(i) + "=";
    text += name + std::string(98 - name.size(), '7') + ';';
  }
  text += "InpLast=" + std::string(std::size_t(characters - shown - 9), '9') + ';';
  ++*lines;
  return text;
}

}  // namespace

class TestHostilePaste : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void setAtTheEditorLimitIsTakenWhole();
  void setOneCharacterOverTheLimitChangesNothing();
  void pasteOverTheLargestSetUndoesWithinOneCopy();
  void textKeepsItsWidthAsSetsComeAndGo();
  void hugeTextsKeepTheirLinesAndTheWindowLive_data();
  void hugeTextsKeepTheirLinesAndTheWindowLive();
  void longLineEditsLikeAnyOther_data();
  void longLineEditsLikeAnyOther();
  void longLineCopiesAndCountsWhole();
  void controlBytesReachTheFileUnchanged();
  void invalidUtf8ShowsAndWritesAsReplacementCharacters();
  void systemClipboardTextEndsAtNul_data();
  void systemClipboardTextEndsAtNul();

 private:
  void Paste(const std::string& text);
  QByteArray Write();
  // Pastes the text, paints the window, scrolls to the end and writes the
  // file, each a step; the file's bytes.
  QByteArray PasteShowAndWrite(const std::string& text, const TSteps& steps);

  std::unique_ptr<QTemporaryDir> dir_;
  TFakeServices fakes_;
  std::unique_ptr<TfrmSet> frm_;
};

void TestHostilePaste::initTestCase() {
  // A fixed threshold keeps every large block in pages of its own, as in a
  // fresh process: once such blocks are freed, glibc would otherwise raise
  // it and serve the next test's large blocks from the heap, where growing
  // one copies it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void TestHostilePaste::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  fakes_ = TFakeServices();
  fakes_.Chooser->Answer = TChosenFile{dir_->filePath("out.set"), 0};
  frm_ = std::make_unique<TfrmSet>(fakes_.Services());
  frm_->show();
  QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
}

void TestHostilePaste::cleanup() {
  frm_.reset();
  fakes_ = TFakeServices();
}

void TestHostilePaste::Paste(const std::string& text) {
  fakes_.Clipboard->Text = text;
  frm_->frsbCopyFromClip->click();
}

QByteArray TestHostilePaste::Write() {
  QFile::remove(fakes_.Chooser->Answer->FileName);
  frm_->frsbWriteSet->click();
  return FileBytes(fakes_.Chooser->Answer->FileName);
}

QByteArray TestHostilePaste::PasteShowAndWrite(const std::string& text, const TSteps& steps) {
  TSetEditor& editor = *frm_->reSet;
  fakes_.Clipboard->Text = text;
  steps.Run("paste", [&] { frm_->frsbCopyFromClip->click(); });
  steps.Run("first paint", [&] { frm_->grab(); });
  steps.Run("scroll to the end", [&] {
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
    frm_->grab();
  });
  QByteArray written;
  steps.Run("write", [&] { written = Write(); });
  return written;
}

void TestHostilePaste::setAtTheEditorLimitIsTakenWhole() {
  std::size_t lines = 0;
  const std::string text = SetOfEditorLength(TSetEditor::kMaxLength, &lines);
  TSetEditor& editor = *frm_->reSet;
  const TSteps steps(text.size());
  const QByteArray written = PasteShowAndWrite(text, steps);
  steps.CheckMemory();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("information"));
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
  QCOMPARE(editor.LineCount(), lines);
  QCOMPARE(editor.LineText(1), QStringLiteral("Комментарий=Сет"));
  QCOMPARE(editor.LineText(2), QStringLiteral("Смайлик=\U0001F600"));
  QCOMPARE(editor.LineText(3), QStringLiteral("InpLots=0.1"));
  QVERIFY(written == Converted(text));
}

void TestHostilePaste::setOneCharacterOverTheLimitChangesNothing() {
  Paste("main_setting;alpha;");
  frm_->pbWriteFile->SetPosition(3);
  std::size_t lines = 0;
  const std::string text = SetOfEditorLength(TSetEditor::kMaxLength + 1, &lines);
  fakes_.Clipboard->Text = text;
  const TSteps steps(text.size());
  steps.Run("refused paste", [&] { frm_->frsbCopyFromClip->click(); });
  steps.CheckMemory();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("error"));
  QCOMPARE(fakes_.Boxes->Shown[0].Text,
           QStringLiteral("Сет не помещается в редактор: ему нужно 16\u00A0777\u00A0216 "
                          "символов, а редактор вмещает не больше 16\u00A0777\u00A0215."));
  QCOMPARE(frm_->reSet->LineCount(), std::size_t{2});
  QCOMPARE(frm_->reSet->LineText(1), QStringLiteral("alpha"));
  QVERIFY(frm_->frsbWriteSet->isEnabled());
  QCOMPARE(frm_->pbWriteFile->Position(), 3);
}

void TestHostilePaste::pasteOverTheLargestSetUndoesWithinOneCopy() {
  std::size_t lines = 0;
  std::string text = SetOfEditorLength(TSetEditor::kMaxLength, &lines);
  TSetEditor& editor = *frm_->reSet;
  Paste(text);
  editor.moveCursor(QTextCursor::Start);
  QTest::keyClick(&editor, Qt::Key_Delete);
  TypeText(&editor, QStringLiteral("M"));
  // Another set as large, line for line.
  text[text.find("InpParameter")] = 'X';
  fakes_.Clipboard->Text = text;
  const TSteps steps(text.size());
  steps.Run("paste over a set", [&] { frm_->frsbCopyFromClip->click(); });
  QCOMPARE(editor.LineText(0), QStringLiteral("main_setting"));
  // At the editor's limit, where a typed key is refused.
  steps.Run("undo", [&] { QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier); });
  QCOMPARE(editor.LineText(0), QStringLiteral("Main_setting"));
  QVERIFY(editor.LineText(6).startsWith(u'I'));
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
  steps.Run("redo",
            [&] { QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
  QCOMPARE(editor.LineText(0), QStringLiteral("main_setting"));
  QVERIFY(editor.LineText(6).startsWith(u'X'));
  QCOMPARE(editor.LineCount(), lines);
  // Again: no step leaves Qt a copy of what it took out.
  steps.Run("undo again", [&] { editor.Document().Undo(); });
  steps.Run("redo again", [&] { editor.Document().Redo(); });
  // Beside the document, one copy of the text it does not show, and the
  // paste's own buffers: far less than a second document.
  steps.CheckMemory(5);
}

void TestHostilePaste::textKeepsItsWidthAsSetsComeAndGo() {
  // Each change of the width makes Qt lay out every line anew and keep a
  // layout for each from then on.
  const QWidget& text = *frm_->reSet->viewport();
  const int width = text.width();
  for (const std::size_t fields : {10'000, 0, 10'000}) {
    Paste("main_setting;" + Repeated("InpLots=0.1;", fields));
    QCoreApplication::processEvents();
    QCOMPARE(text.width(), width);
  }
}

void TestHostilePaste::hugeTextsKeepTheirLinesAndTheWindowLive_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("lines");
  const std::string field = std::string(4 << 20, 'x');
  std::string words = "Comment=";
  while (words.size() < field.size()) words += "word ";
  QTest::addRow("1,000,000 empty fields")
      << QByteArray::fromStdString("main_setting" + std::string(1'000'000, ';')) << 1;
  QTest::addRow("1,000,000 fields of double quotes")
      << QByteArray::fromStdString("main_setting;" + Repeated("\"\";", 1'000'000)) << 1;
  QTest::addRow("a field of 4 MiB")
      << QByteArray::fromStdString("main_setting;" + field + ';') << 2;
  QTest::addRow("a field of 4 MiB in words")
      << QByteArray::fromStdString("main_setting;" + words + ';') << 2;
  // An odd start, so that any cut at an even count of units would split a
  // character beyond U+FFFF.
  QTest::addRow("a field of 4 MiB beyond U+FFFF")
      << QByteArray::fromStdString("main_setting;x" + Repeated("\U0001F600", 1 << 20) + ';') << 2;
}

void TestHostilePaste::hugeTextsKeepTheirLinesAndTheWindowLive() {
  QFETCH(QByteArray, text);
  QFETCH(int, lines);
  const std::string set = text.toStdString();
  text.clear();
  TSetEditor& editor = *frm_->reSet;
  const TSteps steps(set.size());
  const QByteArray written = PasteShowAndWrite(set, steps);
  steps.Run("type at the end", [&] {
    editor.moveCursor(QTextCursor::End);
    editor.moveCursor(QTextCursor::PreviousCharacter);
    QTest::keyClick(&editor, Qt::Key_Z);
    frm_->grab();
  });
  steps.Run("resize", [&] {
    frm_->showNormal();
    frm_->resize(frm_->width() - 100, frm_->height());
    frm_->grab();
  });
  steps.CheckMemory();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes_.Boxes->Shown[0].Kind, QStringLiteral("information"));
  QCOMPARE(editor.LineCount(), std::size_t(lines));
  QVERIFY(written == Converted(set));
  QVERIFY(editor.LineText(editor.LineCount() - 1).endsWith(u'z'));
}

void TestHostilePaste::longLineEditsLikeAnyOther_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("keys");  // "\b" Backspace, "\x7F" Delete,
                                      // "\r" Return, "\v" paste
  QTest::addColumn<QStringList>("lines");
  const qsizetype piece = TSetDocument::kPieceLength;
  const QString a(piece, u'a');
  const QString b(piece, u'b');
  const QString c(10, u'c');
  QTest::addRow("Backspace at a piece's start")
      << PositionInFirstLine(piece) << "\b" << QStringList({a.chopped(1) + b + c, "next"});
  QTest::addRow("Delete at a piece's end")
      << PositionInFirstLine(piece, true) << "\x7F" << QStringList({a + b.mid(1) + c, "next"});
  QTest::addRow("Return at a piece's start")
      << PositionInFirstLine(piece) << "\r" << QStringList({a, b + c, "next"});
  QTest::addRow("Return at a piece's end")
      << PositionInFirstLine(2 * piece, true) << "\r" << QStringList({a + b, c, "next"});
  QTest::addRow("Return inside a piece, then typing")
      << PositionInFirstLine(piece + 5) << "\rxy"
      << QStringList({a + b.left(5), "xy" + b.mid(5) + c, "next"});
  QTest::addRow("a typed paragraph separator")
      << PositionInFirstLine(piece + 5) << "\u2029"
      << QStringList({a + b.left(5) + u'\u2029' + b.mid(5) + c, "next"});
  QTest::addRow("a pasted line break")
      << PositionInFirstLine(piece + 5) << "\v"
      << QStringList({a + b.left(5) + "x", "y" + b.mid(5) + c, "next"});
  QTest::addRow("Delete at the long line's end")
      << PositionInFirstLine(2 * piece + 10) << "\x7F" << QStringList({a + b + c + "next"});
}

void TestHostilePaste::longLineEditsLikeAnyOther() {
  QFETCH(int, position);
  QFETCH(QString, keys);
  QFETCH(QStringList, lines);
  TSetEditor& editor = *frm_->reSet;
  const qsizetype piece = TSetDocument::kPieceLength;
  const QString longLine = QString(piece, u'a') + QString(piece, u'b') + QString(10, u'c');
  editor.LoadText(longLine + "\nnext\n");
  QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
  QTextCursor cursor(editor.document());
  cursor.setPosition(position);
  editor.setTextCursor(cursor);
  for (const QChar key : keys) {
    if (key == u'\b') {
      QTest::keyClick(&editor, Qt::Key_Backspace);
    } else if (key == u'\x7F') {
      QTest::keyClick(&editor, Qt::Key_Delete);
    } else if (key == u'\r') {
      QTest::keyClick(&editor, Qt::Key_Return);
    } else if (key == u'\v') {
      editor.paste();
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
      QApplication::sendEvent(&editor, &press);
    }
  }
  QCOMPARE(EditorLines(editor), lines);
  QCOMPARE(WriterLines(editor), lines);
  QCOMPARE(editor.Length(), lines.join(u'\n').size() + 1);

  // The first step is the load.
  while (editor.document()->availableUndoSteps() > 1) editor.undo();
  QCOMPARE(EditorLines(editor), QStringList({longLine, "next"}));
  while (editor.document()->isRedoAvailable()) editor.redo();
  QCOMPARE(WriterLines(editor), lines);
}

void TestHostilePaste::longLineCopiesAndCountsWhole() {
  TSetEditor& editor = *frm_->reSet;
  // Characters beyond U+FFFF from an odd offset on: no piece may end
  // between the two halves of one.
  QString longLine = QStringLiteral("x");
  while (longLine.size() < 3 * TSetDocument::kPieceLength) longLine += QStringLiteral("\U0001F600");
  longLine += u'\u2029';
  editor.LoadText("main_setting\n" + longLine + "\nend\n");
  // Each block a piece at most, one unit longer where a pair stays whole,
  // and its break.
  for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
    QVERIFY(block.length() <= TSetDocument::kPieceLength + 2);
  }
  QCOMPARE(EditorLines(editor), QStringList({"main_setting", longLine, "end"}));
  QCOMPARE(WriterLines(editor), QStringList({"main_setting", longLine, "end"}));
  QCOMPARE(editor.Length(), 13 + longLine.size() + 1 + 4);

  editor.selectAll();
  editor.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), "main_setting\n" + longLine + "\nend\n");
  editor.Document().AppendLine(longLine);
  QCOMPARE(editor.LineText(3), longLine);
  QCOMPARE(editor.LineCount(), std::size_t{4});
}

void TestHostilePaste::controlBytesReachTheFileUnchanged() {
  std::string controls;
  for (char c = 1; c < 32; ++c) {
    if (c != '\r' && c != '\n') controls += c;
  }
  controls += '\x7F';
  // Those of them at a field's ends are blanks that trimming removes.
  Paste("main_setting;A" + controls +
        "Z;B\rC\nD;say \x1B[31mred\x1B[0m;"
        "\xC2\x85next\xC2\x9F;");
  QCOMPARE(Write(), "main_setting\r\nA" + QByteArray::fromStdString(controls) +
                        "Z\r\nB\r\nC\r\nD\r\nsay \x1B[31mred\x1B[0m\r\n"
                        "\xC2\x85next\xC2\x9F\r\n");
}

void TestHostilePaste::invalidUtf8ShowsAndWritesAsReplacementCharacters() {
  // Each byte that is no part of a well-formed character shows as U+FFFD
  // and is written as its UTF-8, EF BF BD.
  Paste(
      "main_setting;a\xFF"
      "b;\xC3(;\xE2\x82z;\xF0\x9F\x98;\xED\xA0\x80;"
      "\xC0\xAF;\x80;");
  QCOMPARE(EditorLines(*frm_->reSet),
           QStringList({"main_setting", "a\uFFFDb", "\uFFFD(", "\uFFFD\uFFFDz",
                        "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD", "\uFFFD"}));
  QCOMPARE(Write(), QByteArray("main_setting\r\n"
                               "a\xEF\xBF\xBD"
                               "b\r\n"
                               "\xEF\xBF\xBD(\r\n"
                               "\xEF\xBF\xBD\xEF\xBF\xBDz\r\n"
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\r\n"
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\r\n"
                               "\xEF\xBF\xBD\xEF\xBF\xBD\r\n"
                               "\xEF\xBF\xBD\r\n"));
}

void TestHostilePaste::systemClipboardTextEndsAtNul_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QByteArray>("file");  // "(refused)": the refusal box
  const QChar nul(0);
  QTest::addRow("NUL between fields")
      << "main_setting;alpha;" + QString(nul) + "beta;" << QByteArray("main_setting\r\nalpha\r\n");
  QTest::addRow("NUL inside a field")
      << "main_setting;al" + QString(nul) + "pha;beta;" << QByteArray("main_setting\r\n");
  QTest::addRow("NUL right after the marker")
      << "main_setting" + QString(nul) + ";alpha;" << QByteArray();
  QTest::addRow("NUL first") << QString(nul) + "main_setting;alpha;" << QByteArray("(refused)");
  // Another program's text may hold halves of a surrogate pair alone; they
  // come through as "?".
  QTest::addRow("lone surrogates")
      << "main_setting;a" + QString(QChar(0xD800)) + "b" + QChar(0xDC00) + ";"
      << QByteArray("main_setting\r\na?b?\r\n");
}

void TestHostilePaste::systemClipboardTextEndsAtNul() {
  QFETCH(QString, clipboard);
  QFETCH(QByteArray, file);
  // The offscreen platform keeps the clipboard inside the process.
  QGuiApplication::clipboard()->setText(clipboard);
  TShellServices services = fakes_.Services();
  services.CreateClipboard = [] { return std::make_unique<TSystemClipboard>(); };
  frm_ = std::make_unique<TfrmSet>(services);
  frm_->frsbCopyFromClip->click();

  if (file == "(refused)") {
    QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
    QCOMPARE(fakes_.Boxes->Shown[0].Text,
             QStringLiteral("Неправильные данные \r\nв буфере обмена"));
    return;
  }
  QCOMPARE(Write(), file);
}

QTEST_MAIN(TestHostilePaste)
#include "tst_hostile_paste.moc"
