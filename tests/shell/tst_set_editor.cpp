// The set editor as the commands see it: its list of lines, the text a
// paste loads, and the lines the writer reads out of it.
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "editor_lines.h"
#include "set_editor.h"
#include "setconv/errors.h"
#include "setconv/set_text.h"
#include "window_probes.h"

namespace {

// Opens the editor's copy and paste paths to the test.
class TTestEditor : public TSetEditor {
 public:
  TTestEditor() : TSetEditor(nullptr) {}
  using TSetEditor::createMimeDataFromSelection;
  using TSetEditor::insertFromMimeData;
};

// The lines as the set file writer reads them.
QList<QByteArray> WriterLines(const TSetEditor& editor) {
  const TEditorLines source(editor);
  QList<QByteArray> lines;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const std::string_view line = source.Line(i);
    lines << QByteArray(line.data(), qsizetype(line.size()));
  }
  return lines;
}

setconv::SetLines SetLinesOf(const QStringList& lines) {
  setconv::SetLines set;
  for (const QString& line : lines) set.push_back(line.toStdString());
  return set;
}

void Paste(TTestEditor& editor, const QString& text) {
  QMimeData data;
  data.setText(text);
  editor.insertFromMimeData(&data);
}

}  // namespace

class TestSetEditor : public QObject {
  Q_OBJECT

 private slots:
  void countIgnoresAnEmptyLastLine_data();
  void countIgnoresAnEmptyLastLine();
  void appendEndsEveryLineAndSplitsAtBreaks();
  void loadTextLeavesWhatClearAndAppendsLeave_data();
  void loadTextLeavesWhatClearAndAppendsLeave();
  void loadTextStartsAtTheTopWithPlainTyping();
  void writerReadsLinesExactly_data();
  void writerReadsLinesExactly();
  void writerReadsLinesInAnyOrder();
  void standInsShowAsOneCharacterInTheirLine();
  void standInsSurviveTypingUndoCopyAndPaste();
  void editorRefusesTextBeyondItsLimit();
  void editorTextCountsUtf16Units();
  void utf8LoadsAsOneDecodingAcrossItsRuns_data();
  void utf8LoadsAsOneDecodingAcrossItsRuns();
};

void TestSetEditor::countIgnoresAnEmptyLastLine_data() {
  QTest::addColumn<QString>("text");  // as typed by the user
  QTest::addColumn<QStringList>("lines");
  QTest::addRow("empty") << "" << QStringList();
  QTest::addRow("one line without break") << "abc" << QStringList({"abc"});
  QTest::addRow("one line with break") << "abc\n" << QStringList({"abc"});
  QTest::addRow("an empty line, then the last") << "\n\n"
                                                << QStringList({"", ""});
  QTest::addRow("blank last line counts") << "a\n " << QStringList({"a", " "});
}

void TestSetEditor::countIgnoresAnEmptyLastLine() {
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  TSetEditor editor(nullptr);
  editor.setPlainText(text);
  QCOMPARE(EditorLines(editor), lines);
  // Asking for the line numbered Count gives the empty text.
  QCOMPARE(editor.LineText(editor.LineCount()), QString());
  QCOMPARE(editor.LineText(editor.LineCount() + 5), QString());
}

void TestSetEditor::appendEndsEveryLineAndSplitsAtBreaks() {
  TSetEditor editor(nullptr);
  editor.setPlainText(QStringLiteral("typed without break"));
  editor.AppendLine(QStringLiteral("one"));
  editor.AppendLine(QString());
  editor.AppendLine(QStringLiteral("a\r\nb\nc\rd"));
  QCOMPARE(EditorLines(editor), QStringList({"typed without break", "one", "", "a",
                                       "b", "c", "d"}));

  editor.ClearLines();
  QCOMPARE(editor.LineCount(), std::size_t{0});
  for (int i = 0; i < 3; ++i) editor.AppendLine(QStringLiteral("x"));
  QCOMPARE(editor.LineCount(), std::size_t{3});
  QCOMPARE(editor.document()->toRawText(), QStringLiteral("x\u2029x\u2029x\u2029"));
}

void TestSetEditor::loadTextLeavesWhatClearAndAppendsLeave_data() {
  QTest::addColumn<QStringList>("setLines");
  QTest::addRow("none") << QStringList();
  QTest::addRow("plain") << QStringList({"main_setting", "alpha", "beta"});
  QTest::addRow("empty lines, last one too")
      << QStringList({"main_setting", "", "alpha", ""});
  QTest::addRow("breaks inside lines")
      << QStringList({"main_setting", "a\r\nb", "c\nd", "e\rf", "\r\n"});
  QTest::addRow("block breakers")
      << QStringList({"main_setting", "a\u2029b", "\uFDD0\uFDD1", "\u2029"});
  QTest::addRow("blanks and tabs") << QStringList({"  a\tb  ", " "});
}

void TestSetEditor::loadTextLeavesWhatClearAndAppendsLeave() {
  QFETCH(QStringList, setLines);
  TSetEditor appended(nullptr);
  appended.setPlainText(QStringLiteral("earlier\ntext"));
  appended.ClearLines();
  for (const QString& line : setLines) appended.AppendLine(line);

  TSetEditor loaded(nullptr);
  loaded.setPlainText(QStringLiteral("earlier\ntext"));
  loaded.LoadUtf8Text(EditorTextOf(SetLinesOf(setLines)));

  QCOMPARE(EditorLines(loaded), EditorLines(appended));
  QCOMPARE(loaded.Length(), appended.Length());
  QCOMPARE(loaded.document()->toRawText(), appended.document()->toRawText());
  QCOMPARE(WriterLines(loaded), WriterLines(appended));
  QVERIFY(!loaded.document()->isUndoAvailable());
}

void TestSetEditor::loadTextStartsAtTheTopWithPlainTyping() {
  TSetEditor editor(nullptr);
  editor.resize(300, 200);
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  QString lines;
  for (int i = 0; i < 1000; ++i) lines += QStringLiteral("line %1\n").arg(i);
  editor.LoadText(QStringLiteral("\u2029") + lines);
  // The user scrolls down, selects everything after a stand-in, and pastes
  // anew.
  editor.moveCursor(QTextCursor::End);
  QTRY_VERIFY(editor.verticalScrollBar()->value() > 0);
  QTextCursor selection(editor.document());
  selection.setPosition(1);
  selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  editor.setTextCursor(selection);
  editor.LoadText(QStringLiteral("\u2029new\n") + lines);

  QCOMPARE(editor.textCursor().position(), 0);
  QVERIFY(!editor.textCursor().hasSelection());
  QTRY_COMPARE(editor.verticalScrollBar()->value(), 0);
  QVERIFY(!editor.document()->isUndoAvailable());
  QTextCursor afterStandIn(editor.document());
  afterStandIn.setPosition(1);
  editor.setTextCursor(afterStandIn);
  TypeText(&editor, QStringLiteral("\uFFFC"));
  QCOMPARE(editor.LineText(0), QStringLiteral("\u2029\uFFFCnew"));
  QCOMPARE(editor.LineCount(), std::size_t{1001});
}

void TestSetEditor::writerReadsLinesExactly_data() {
  QTest::addColumn<QString>("line");
  QTest::addRow("ASCII") << "InpLots=0.10";
  QTest::addRow("Cyrillic") << "Комментарий=Сет";
  QTest::addRow("no-break space") << "a\u00A0b";
  QTest::addRow("line separator") << "a\u2028b";
  QTest::addRow("paragraph separator") << "a\u2029b";
  QTest::addRow("frame markers") << "\uFDD0a\uFDD1";
  QTest::addRow("block breakers side by side") << "\u2029\u2029\uFDD0\u2029";
  QTest::addRow("object character") << "a\uFFFCb";
  QTest::addRow("object character beside a stand-in") << "\u2029\uFFFC";
  QTest::addRow("tab and blanks") << " \ta b\t ";
  QTest::addRow("other control and break characters") << "a\vb\fc\u0085d\u001Fe";
  QTest::addRow("beyond U+FFFF") << "\U0001F600\U00010348";
  QTest::addRow("empty") << "";
}

void TestSetEditor::writerReadsLinesExactly() {
  QFETCH(QString, line);
  TSetEditor editor(nullptr);
  editor.LoadUtf8Text(EditorTextOf(SetLinesOf({"main_setting", line, "end"})));
  QCOMPARE(EditorLines(editor), QStringList({"main_setting", line, "end"}));
  QCOMPARE(WriterLines(editor),
           QList<QByteArray>({"main_setting", line.toUtf8(), "end"}));
}

void TestSetEditor::writerReadsLinesInAnyOrder() {
  TSetEditor editor(nullptr);
  editor.LoadText(QStringLiteral("l0\nl1\nl2\nl3\nl4\n"));
  const TEditorLines lines(editor);
  QCOMPARE(lines.Count(), std::size_t{5});
  for (std::size_t i : {0, 1, 2, 4, 3, 3, 1, 2}) {
    QCOMPARE(lines.Line(i), "l" + std::to_string(i));
  }
}

void TestSetEditor::standInsShowAsOneCharacterInTheirLine() {
  TSetEditor editor(nullptr);
  editor.resize(400, 200);
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  editor.LoadText(QStringLiteral("\u2029\nx\n"));
  QCOMPARE(editor.document()->blockCount(), 3);
  QCOMPARE(editor.Length(), 4);
  const auto firstLine = [&](int block) {
    const QTextBlock found = editor.document()->findBlockByNumber(block);
    editor.document()->documentLayout()->blockBoundingRect(found);
    return found.layout()->lineAt(0);
  };
  // Its code takes more room than a letter; its line is no taller.
  QVERIFY(firstLine(0).naturalTextWidth() > firstLine(1).naturalTextWidth());
  QCOMPARE(firstLine(0).height(), firstLine(1).height());
}

void TestSetEditor::standInsSurviveTypingUndoCopyAndPaste() {
  TTestEditor editor;
  editor.LoadText(QStringLiteral("a\u2029b\n"));
  // The paste's stand-in is no edit that an undo takes back.
  editor.undo();
  QCOMPARE(EditorLines(editor), QStringList({"a\u2029b"}));

  // Typing right after a stand-in gives plain characters.
  QTextCursor cursor(editor.document());
  cursor.setPosition(2);
  editor.setTextCursor(cursor);
  TypeText(&editor, QStringLiteral("\uFFFCz"));
  QCOMPARE(EditorLines(editor), QStringList({"a\u2029\uFFFCzb"}));

  // A copy carries the characters themselves; a paste puts them back.
  editor.selectAll();
  const std::unique_ptr<QMimeData> copied(editor.createMimeDataFromSelection());
  QCOMPARE(copied->text(), QStringLiteral("a\u2029\uFFFCzb\n"));
  editor.moveCursor(QTextCursor::End);
  editor.insertFromMimeData(copied.get());
  QCOMPARE(EditorLines(editor), QStringList({"a\u2029\uFFFCzb", "a\u2029\uFFFCzb"}));
  Paste(editor, QStringLiteral("\r\n\uFDD1"));
  QCOMPARE(EditorLines(editor),
           QStringList({"a\u2029\uFFFCzb", "a\u2029\uFFFCzb", "", "\uFDD1"}));

  // An undo takes back a whole paste, and a redo brings it back.
  editor.undo();
  QCOMPARE(editor.LineCount(), std::size_t{2});
  editor.redo();
  QCOMPARE(editor.LineText(3), QStringLiteral("\uFDD1"));
}

void TestSetEditor::editorRefusesTextBeyondItsLimit() {
  TSetEditor editor(nullptr);
  editor.LoadText(QStringLiteral("kept\n"));
  // Exactly the limit, in lines of 100 characters with their breaks: one
  // long line would cost the editor's layout seconds.
  const QString line = QString(99, u'x') + u'\n';
  QString full;
  full.reserve(TSetEditor::kMaxLength);
  while (full.size() + line.size() <= TSetEditor::kMaxLength) full += line;
  full += QString(TSetEditor::kMaxLength - full.size() - 1, u'y') + u'\n';
  QCOMPARE(full.size(), TSetEditor::kMaxLength);

  QVERIFY_THROWS_EXCEPTION(setconv::Error,
                           editor.LoadText(full + QStringLiteral("z\n")));
  QCOMPARE(EditorLines(editor), QStringList({"kept"}));
  editor.LoadText(full);
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
  QCOMPARE(editor.LineCount(), std::size_t(full.count(u'\n')));
  QVERIFY_THROWS_EXCEPTION(setconv::Error, editor.AppendLine(QString()));
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
}

void TestSetEditor::editorTextCountsUtf16Units() {
  // Two bytes of UTF-8 are one unit, four bytes two: a set of 8 MiB in
  // Cyrillic fits, one beyond U+FFFF per line a little less.
  const auto linesOf = [](const std::string& line, std::size_t count) {
    setconv::SetLines lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(line);
    return lines;
  };
  const std::string cyrillic = std::string(62, 'a') + "Ж";  // 63 units
  QCOMPARE(TSetEditor::LengthOfUtf8(EditorTextOf(linesOf(cyrillic, TSetEditor::kMaxLength / 64))),
           TSetEditor::kMaxLength / 64 * 64);
  const std::string emoji = std::string(61, 'a') + "\U0001F600";  // 63 units
  QVERIFY_THROWS_EXCEPTION(
      setconv::Error, EditorTextOf(linesOf(emoji, TSetEditor::kMaxLength / 64 + 1)));
}

void TestSetEditor::utf8LoadsAsOneDecodingAcrossItsRuns_data() {
  QTest::addColumn<QByteArray>("tail");
  QTest::addRow("three-byte character") << QByteArray("\xE2\x82\xAC\xE2\x82\xAC");
  QTest::addRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  QTest::addRow("stray continuation bytes") << QByteArray(7, '\x80');
  QTest::addRow("lead byte, then too many") << QByteArray("\xF0") + QByteArray(6, '\xBF');
  QTest::addRow("zero-width no-break space") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF");
  QTest::addRow("cut short by a line break") << QByteArray("\xE2\x82\n\xF0\x9F\n");
}

void TestSetEditor::utf8LoadsAsOneDecodingAcrossItsRuns() {
  // The tail straddles the first run's end at each of its bytes.
  QFETCH(QByteArray, tail);
  const qsizetype firstRun = qsizetype(TSetEditor::kDecodeRunBytes);
  TSetEditor editor(nullptr);
  for (qsizetype before = 1; before <= tail.size(); ++before) {
    const QByteArray text = "main_setting\n" +
                            QByteArray(firstRun - before - 13, 'a') + tail + "\nend\n";
    editor.LoadUtf8Text(std::string_view(text.constData(), std::size_t(text.size())));
    QStringList expected = QString::fromUtf8(text).split(u'\n');
    expected.removeLast();
    QVERIFY2(EditorLines(editor) == expected, qPrintable(QString::number(before)));
  }
}

QTEST_MAIN(TestSetEditor)
#include "tst_set_editor.moc"
