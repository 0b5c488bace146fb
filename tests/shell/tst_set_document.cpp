// SPDX-License-Identifier: GPL-3.0-or-later
// The set editor's document without a widget, as the commands see it: its
// list of lines, the text a paste loads and its undo, the lines the writer
// reads out of it, and the offsets a screen reader counts in.
#include <string>
#include <vector>

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "set_document.h"
#include "setconv/errors.h"
#include "setconv/set_text.h"

namespace {

// Reads the lines through LineCount and LineText, so a trailing empty block the document ignores
// never shows up here.
QStringList Lines(const TSetDocument& document) {
  QStringList lines;
  for (std::size_t i = 0; i < document.LineCount(); ++i) lines << document.LineText(i);
  return lines;
}

// The lines as the set file writer reads them.
QList<QByteArray> WriterLines(const TSetDocument& document) {
  // The view hands out string_views, so each line is copied into a QByteArray before source goes
  // out of scope.
  const TSetDocument::TUtf8Lines source(document);
  QList<QByteArray> lines;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const std::string_view line = source.Line(i);
    lines << QByteArray(line.data(), qsizetype(line.size()));
  }
  return lines;
}

// toStdString gives UTF-8, the same encoding the writer lines are compared in.
setconv::SetLines SetLinesOf(const QStringList& lines) {
  setconv::SetLines set;
  for (const QString& line : lines) set.push_back(line.toStdString());
  return set;
}

// Goes through TSetText::FromUtf8, the decoding that the run-boundary test exercises.
void LoadUtf8(TSetDocument& document, const QByteArray& utf8) {
  document.Load(TSetText::FromUtf8(utf8.toStdString()));
}

// Returns the message of a setconv::Error and lets any other exception escape. The "(no error)"
// marker makes a missing throw fail the comparison visibly.
QString ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const setconv::Error& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no error)");
}

}  // namespace

class TestSetDocument : public QObject {
  Q_OBJECT

 private slots:
  void countIgnoresAnEmptyLastLine_data();
  void countIgnoresAnEmptyLastLine();
  void appendEndsEveryLineAndSplitsAtBreaks();
  void loadLeavesWhatClearAndAppendsLeave_data();
  void loadLeavesWhatClearAndAppendsLeave();
  void loadIsOneStepThatUndoTakesBack();
  void writerReadsLinesExactly_data();
  void writerReadsLinesExactly();
  void writerReadsLinesInAnyOrder();
  void documentRefusesTextBeyondItsLimit();
  void tooLargeSetIsToldInRussian_data();
  void tooLargeSetIsToldInRussian();
  void setTextCountsUtf16Units();
  void utf8LoadsAsOneDecodingAcrossItsRuns_data();
  void utf8LoadsAsOneDecodingAcrossItsRuns();
  void offsetsSkipPiecesEdgesAndCountStandInsOnce();
};

void TestSetDocument::countIgnoresAnEmptyLastLine_data() {
  // The text goes in through setPlainText, as typing would leave it, without Load or AppendLine.
  QTest::addColumn<QString>("text");  // as typed by the user
  QTest::addColumn<QStringList>("lines");
  QTest::addRow("empty") << "" << QStringList();
  QTest::addRow("one line without break") << "abc" << QStringList({"abc"});
  QTest::addRow("one line with break") << "abc\n" << QStringList({"abc"});
  // Three blocks come out of "\n\n". Only the last one, which is empty, is dropped, so the count
  // is two.
  QTest::addRow("an empty line, then the last") << "\n\n" << QStringList({"", ""});
  // A last line that holds only a blank is content and is counted.
  QTest::addRow("blank last line counts") << "a\n " << QStringList({"a", " "});
}

void TestSetDocument::countIgnoresAnEmptyLastLine() {
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  TSetDocument document;
  document.TextDocument()->setPlainText(text);
  QCOMPARE(Lines(document), lines);
  // Asking for the line numbered Count gives the empty text.
  QCOMPARE(document.LineText(document.LineCount()), QString());
  // An index far past the end gives the empty text too, not a failure.
  QCOMPARE(document.LineText(document.LineCount() + 5), QString());
}

void TestSetDocument::appendEndsEveryLineAndSplitsAtBreaks() {
  TSetDocument document;
  document.TextDocument()->setPlainText(QStringLiteral("typed without break"));
  // The typed text has no line break, so AppendLine first ends it, and "one" becomes a line of its
  // own.
  document.AppendLine(QStringLiteral("one"));
  document.AppendLine(QString());
  // "\r\n", "\n" and a lone "\r" each end a line, so this append adds four lines.
  document.AppendLine(QStringLiteral("a\r\nb\nc\rd"));
  QCOMPARE(Lines(document), QStringList({"typed without break", "one", "", "a", "b", "c", "d"}));

  document.ClearLines();
  QCOMPARE(document.LineCount(), std::size_t{0});
  for (int i = 0; i < 3; ++i) document.AppendLine(QStringLiteral("x"));
  QCOMPARE(document.LineCount(), std::size_t{3});
  // Each appended line ends with the block separator, so three lines leave an empty trailing
  // block. LineCount skips that block.
  QCOMPARE(document.TextDocument()->toRawText(), QStringLiteral("x\u2029x\u2029x\u2029"));
}

void TestSetDocument::loadLeavesWhatClearAndAppendsLeave_data() {
  QTest::addColumn<QStringList>("setLines");
  QTest::addRow("none") << QStringList();
  QTest::addRow("plain") << QStringList({"main_setting", "alpha", "beta"});
  QTest::addRow("empty lines, last one too") << QStringList({"main_setting", "", "alpha", ""});
  // Breaks inside a single set line must come out of Load exactly as AppendLine splits them.
  QTest::addRow("breaks inside lines")
      << QStringList({"main_setting", "a\r\nb", "c\nd", "e\rf", "\r\n"});
  QTest::addRow("characters shown as stand-ins")
      << QStringList({"main_setting", "a\u2029b", "\uFDD0\uFDD1", "\u2029", "c\u2028d"});
  QTest::addRow("blanks and tabs") << QStringList({"  a\tb  ", " "});
}

void TestSetDocument::loadLeavesWhatClearAndAppendsLeave() {
  QFETCH(QStringList, setLines);
  TSetDocument appended;
  // Both documents start from the same earlier text, so Load has to replace it the way ClearLines
  // does.
  appended.TextDocument()->setPlainText(QStringLiteral("earlier\ntext"));
  appended.ClearLines();
  for (const QString& line : setLines) appended.AppendLine(line);

  TSetDocument loaded;
  loaded.TextDocument()->setPlainText(QStringLiteral("earlier\ntext"));
  loaded.Load(TSetText(SetLinesOf(setLines)));

  // The two documents are compared on the lines, on the length in offsets, on the raw
  // QTextDocument text, and on the bytes the writer sees.
  QCOMPARE(Lines(loaded), Lines(appended));
  QCOMPARE(loaded.Length(), appended.Length());
  QCOMPARE(loaded.TextDocument()->toRawText(), appended.TextDocument()->toRawText());
  QCOMPARE(WriterLines(loaded), WriterLines(appended));
}

void TestSetDocument::loadIsOneStepThatUndoTakesBack() {
  // The earlier text holds what only the document's own structure keeps:
  // stand-ins, a line in pieces, a last line without its break.
  const QString longLine = QString(2 * TSetDocument::kPieceLength + 5, u'x');
  // The long line spans 2 × kPieceLength + 5 characters, so it is stored in three pieces.
  const QString earlier = "a\u2029b\u2028\n" + longLine + "\nhand edit";
  TSetDocument document;
  document.LoadText(earlier);
  QTextDocument& text = *document.TextDocument();
  QTextCursor typing(&text);
  typing.movePosition(QTextCursor::End);
  typing.insertText(QStringLiteral("ed"));
  const QStringList before = Lines(document);

  // The middle bytes decode to U+2028, which stays inside the second line, as the expected lines
  // show.
  LoadUtf8(document,
           "main_setting\nalpha\xE2\x80\xA8"
           "beta\n");
  const QStringList loaded({"main_setting", "alpha\u2028beta"});
  QCOMPARE(Lines(document), loaded);
  QVERIFY(document.IsUndoAvailable());

  document.Undo();
  QCOMPARE(Lines(document), before);
  QCOMPARE(document.Text(), earlier + "ed");
  // The writer sees three lines: the separator line, the long line in one piece, and the
  // hand-edited last line.
  QCOMPARE(WriterLines(document).size(), 3);
  QVERIFY(document.IsRedoAvailable());
  document.Redo();
  QCOMPARE(Lines(document), loaded);

  // An edit after the load is its own step; the one before it the load.
  typing = QTextCursor(&text);
  // The "#" goes at the start of the first line, which is its own undo step after the redone load.
  typing.insertText(QStringLiteral("#"));
  document.Undo();
  QCOMPARE(Lines(document), loaded);
  document.Undo();
  QCOMPARE(Lines(document), before);
  // The load is the oldest step in the history, so the typing done before it is no longer
  // separately undoable.
  QVERIFY(!document.IsUndoAvailable());
  // The load comes back; the edit undone before it does not.
  document.Redo();
  QCOMPARE(Lines(document), loaded);
  QVERIFY(!document.IsRedoAvailable());

  // Qt's own undo of the document swaps the texts in place.
  text.undo();
  QCOMPARE(Lines(document), before);
  text.redo();
  QCOMPARE(Lines(document), loaded);

  // An edit after an undone load drops its redo.
  document.Undo();
  typing = QTextCursor(&text);
  typing.insertText(QStringLiteral("#"));
  QVERIFY(!document.IsRedoAvailable());
  // Nothing is left to redo, so this call leaves the typed "#" in front of the earlier first line.
  document.Redo();
  QCOMPARE(document.LineText(0), QStringLiteral("#") + before[0]);
}

void TestSetDocument::writerReadsLinesExactly_data() {
  QTest::addColumn<QString>("line");
  QTest::addRow("ASCII") << "InpLots=0.10";
  QTest::addRow("Cyrillic") << "Комментарий=Сет";
  QTest::addRow("no-break space") << "a\u00A0b";
  QTest::addRow("line separator") << "a\u2028b";
  QTest::addRow("paragraph separator") << "a\u2029b";
  QTest::addRow("frame markers") << "\uFDD0a\uFDD1";
  QTest::addRow("stand-ins side by side") << "\u2029\u2028\uFDD0\u2029";
  QTest::addRow("object character") << "a\uFFFCb";
  QTest::addRow("object character beside a stand-in") << "\u2029\uFFFC";
  QTest::addRow("tab and blanks") << " \ta b\t ";
  QTest::addRow("other control and break characters") << "a\vb\fc\u0085d\u001Fe";
  QTest::addRow("beyond U+FFFF") << "\U0001F600\U00010348";
  QTest::addRow("empty") << "";
}

void TestSetDocument::writerReadsLinesExactly() {
  QFETCH(QString, line);
  TSetDocument document;
  // The tested line sits between two others, so it is neither first nor last.
  document.Load(TSetText(SetLinesOf({"main_setting", line, "end"})));
  QCOMPARE(Lines(document), QStringList({"main_setting", line, "end"}));
  QCOMPARE(WriterLines(document), QList<QByteArray>({"main_setting", line.toUtf8(), "end"}));
}

void TestSetDocument::writerReadsLinesInAnyOrder() {
  TSetDocument document;
  document.LoadText(QStringLiteral("l0\nl1\nl2\nl3\nl4\n"));
  const TSetDocument::TUtf8Lines lines(document);
  QCOMPARE(lines.Count(), std::size_t{5});
  // Indices come out of order and repeat, so TUtf8Lines must answer any line at any time.
  for (std::size_t i : {0, 1, 2, 4, 3, 3, 1, 2}) {
    QCOMPARE(lines.Line(i), "l" + std::to_string(i));
  }
}

void TestSetDocument::documentRefusesTextBeyondItsLimit() {
  TSetDocument document;
  document.LoadText(QStringLiteral("kept\n"));
  // Exactly the limit, in lines of 100 characters with their breaks.
  const QString line = QString(99, u'x') + u'\n';
  QString full;
  full.reserve(TSetDocument::kMaxLength);
  while (full.size() + line.size() <= TSetDocument::kMaxLength) full += line;
  // The loop stops at the last whole line that fits. A final line of y's then fills the text to
  // exactly kMaxLength, counting its break.
  full += QString(TSetDocument::kMaxLength - full.size() - 1, u'y') + u'\n';
  QCOMPARE(full.size(), TSetDocument::kMaxLength);

  // Two offsets too many make LoadText throw before anything is replaced, so "kept" remains.
  QVERIFY_THROWS_EXCEPTION(setconv::Error, document.LoadText(full + QStringLiteral("z\n")));
  QCOMPARE(Lines(document), QStringList({"kept"}));
  document.LoadText(full);
  QCOMPARE(document.Length(), TSetDocument::kMaxLength);
  QCOMPARE(document.LineCount(), std::size_t(full.count(u'\n')));
  // Even an empty line needs one offset for its break, so a full document refuses it and keeps its
  // length.
  QVERIFY_THROWS_EXCEPTION(setconv::Error, document.AppendLine(QString()));
  QCOMPARE(document.Length(), TSetDocument::kMaxLength);
}

void TestSetDocument::tooLargeSetIsToldInRussian_data() {
  QTest::addColumn<qsizetype>("length");
  QTest::addColumn<QString>("count");
  QTest::addRow("one over") << TSetDocument::kMaxLength + 1 << "16\u00A0777\u00A0216 символов";
  // The Russian noun follows the last digits. A number ending in 1 takes "символ", endings 2 to 4
  // take "символа", and 11 to 14, 0 and 5 to 9 take "символов". Digits are grouped with no-break
  // spaces.
  QTest::addRow("ends in 1") << qsizetype{16'777'221} << "16\u00A0777\u00A0221 символ";
  QTest::addRow("ends in 3") << qsizetype{16'777'223} << "16\u00A0777\u00A0223 символа";
  QTest::addRow("ends in 11") << qsizetype{16'777'311} << "16\u00A0777\u00A0311 символов";
  QTest::addRow("ends in 12") << qsizetype{16'777'312} << "16\u00A0777\u00A0312 символов";
  QTest::addRow("ends in 22") << qsizetype{16'777'322} << "16\u00A0777\u00A0322 символа";
  QTest::addRow("ends in 0") << qsizetype{100'000'000} << "100\u00A0000\u00A0000 символов";
}

void TestSetDocument::tooLargeSetIsToldInRussian() {
  QFETCH(qsizetype, length);
  QFETCH(QString, count);
  // Exactly the limit must not throw. Called bare, any exception here fails the row.
  TSetDocument::CheckFits(TSetDocument::kMaxLength);
  QCOMPARE(ErrorOf([&] { TSetDocument::CheckFits(length); }),
           "Сет не помещается в редактор: ему нужно " + count +
               ", а редактор вмещает не больше 16\u00A0777\u00A0215");
}

void TestSetDocument::setTextCountsUtf16Units() {
  // Two bytes of UTF-8 are one unit, four bytes two; stand-ins and line
  // breaks count one: a set of 8 MiB in Cyrillic fits, one beyond U+FFFF
  // per line a little less.
  const auto linesOf = [](const std::string& line, std::size_t count) {
    setconv::SetLines lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(line);
    return lines;
  };
  const std::string cyrillic = std::string(60, 'a') + "Ж\u2029\u2028";  // 63 units
  TSetDocument document;
  document.Load(TSetText(linesOf(cyrillic, TSetDocument::kMaxLength / 64)));
  QCOMPARE(document.Length(), TSetDocument::kMaxLength / 64 * 64);
  // Each set line becomes 62 units plus a break, then an empty line plus a break: 64 offsets. With
  // kMaxLength / 64 + 1 lines the total is 16 777 216, one past the limit, as the message says.
  // TSetText itself throws, before any document is involved.
  const std::string emoji = std::string(60, 'a') + "\U0001F600\r\n";  // 62 units, two lines
  const std::size_t lines = TSetDocument::kMaxLength / 64 + 1;
  QCOMPARE(ErrorOf([&] { TSetText(linesOf(emoji, lines)); }),
           QStringLiteral("Сет не помещается в редактор: ему нужно 16\u00A0777\u00A0216 символов, "
                          "а редактор вмещает не больше 16\u00A0777\u00A0215"));
}

void TestSetDocument::utf8LoadsAsOneDecodingAcrossItsRuns_data() {
  QTest::addColumn<QByteArray>("tail");
  QTest::addRow("three-byte character") << QByteArray("\xE2\x82\xAC\xE2\x82\xAC");
  QTest::addRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  QTest::addRow("stray continuation bytes") << QByteArray(7, '\x80');
  QTest::addRow("lead byte, then too many") << QByteArray("\xF0") + QByteArray(6, '\xBF');
  QTest::addRow("zero-width no-break space") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF");
  QTest::addRow("cut short by a line break") << QByteArray("\xE2\x82\n\xF0\x9F\n");
}

void TestSetDocument::utf8LoadsAsOneDecodingAcrossItsRuns() {
  // The tail straddles the first run's end at each of its bytes.
  QFETCH(QByteArray, tail);
  // "main_setting\n" is 13 bytes. The padding therefore puts exactly before bytes of the tail in
  // front of the first run's end, and for each value of before the tail straddles the boundary at
  // a different byte.
  const qsizetype firstRun = qsizetype(TSetDocument::kDecodeRunBytes);
  TSetDocument document;
  for (qsizetype before = 1; before <= tail.size(); ++before) {
    const QByteArray text =
        "main_setting\n" + QByteArray(firstRun - before - 13, 'a') + tail + "\nend\n";
    LoadUtf8(document, text);
    // The expected lines come from decoding the whole text at once, including any replacement
    // characters for invalid bytes. The trailing "\n" leaves an empty last piece, which is removed
    // because the document does not count it.
    QStringList expected = QString::fromUtf8(text).split(u'\n');
    expected.removeLast();
    // The failure message names the split point that went wrong.
    QVERIFY2(Lines(document) == expected, qPrintable(QString::number(before)));
  }
}

void TestSetDocument::offsetsSkipPiecesEdgesAndCountStandInsOnce() {
  const qsizetype piece = TSetDocument::kPieceLength;
  const QString longLine = QString(piece, u'a') + QString(piece, u'b') + u'\u2029';
  TSetDocument document;
  document.LoadText("x\u2028y\n" + longLine + "\nend");
  // "x", stand-in, "y", break: the long line starts at offset 4, its
  // second piece at 4 + piece, one position later; that offset itself is
  // the end of the first piece.
  QCOMPARE(document.Length(), 4 + longLine.size() + 1 + 3);
  QCOMPARE(document.Text(0, 4), QStringLiteral("x\u2028y\n"));
  QCOMPARE(document.PositionOf(4 + piece), 4 + piece);
  // Offsets past the edge are one position further on in the QTextDocument.
  QCOMPARE(document.PositionOf(4 + piece + 1), 4 + piece + 2);
  QCOMPARE(document.OffsetOf(4 + piece), 4 + piece);
  // The extra position at the edge maps back to the offset of the edge itself.
  QCOMPARE(document.OffsetOf(4 + piece + 1), 4 + piece);
  // Text across the edge gives the last a and the first b, with nothing between them.
  QCOMPARE(document.Text(4 + piece - 1, 4 + piece + 1), QStringLiteral("ab"));
  QCOMPARE(document.Text(), "x\u2028y\n" + longLine + "\nend");

  const auto bounds = [&](qsizetype offset) {
    // The outputs start at -1, so an output that is never written cannot pass as 0.
    qsizetype start = -1;
    qsizetype end = -1;
    document.LineBounds(offset, &start, &end);
    return std::pair(start, end);
  };
  const std::pair longBounds(qsizetype{4}, 4 + longLine.size());
  QCOMPARE(bounds(1), std::pair(qsizetype{0}, qsizetype{3}));
  QCOMPARE(bounds(4), longBounds);
  QCOMPARE(bounds(4 + piece), longBounds);
  // The offset of the long line's own break still belongs to that line.
  QCOMPARE(bounds(4 + longLine.size()), longBounds);
  // The offset at the very end falls in the last line, "end", which has no break.
  QCOMPARE(bounds(document.Length()), std::pair(document.Length() - 3, document.Length()));
}

QTEST_MAIN(TestSetDocument)
#include "tst_set_document.moc"
