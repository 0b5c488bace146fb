// SPDX-License-Identifier: GPL-3.0-or-later

// The set editor as the user meets it: what typing, pasting, copying and
// undoing leave in its lines, how a stand-in shows, and what a screen
// reader reads. The document's own line model is tst_set_document's.
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "set_editor.h"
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
QStringList WriterLines(const TSetEditor& editor) {
  // The bytes are decoded back into text so they can be compared directly with EditorLines.
  const TSetDocument::TUtf8Lines source(editor.Document());
  QStringList lines;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const std::string_view line = source.Line(i);
    lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
  }
  return lines;
}

// The text goes through insertFromMimeData, the same hook the editor's paste uses, with only text
// data in it.
void Paste(TTestEditor& editor, const QString& text) {
  QMimeData data;
  data.setText(text);
  editor.insertFromMimeData(&data);
}

}  // namespace

class TestSetEditor : public QObject {
  Q_OBJECT

 private slots:
  void loadTextStartsAtTheTopWithPlainTyping();
  void standInsShowAsOneCharacterInTheirLine();
  void standInsSurviveTypingUndoCopyAndPaste();
  void charactersThatNeedStandInsGoInAsThem_data();
  void charactersThatNeedStandInsGoInAsThem();
  void returnAndShiftReturnStartALine_data();
  void returnAndShiftReturnStartALine();
  void undoTakesBackALoadAndRedoKeysRedoIt_data();
  void undoTakesBackALoadAndRedoKeysRedoIt();
  void screenReaderReadsTheSetsLines();
  void screenReaderEditsThroughStandIns();
};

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
  // Waits until the scroll bar has really moved, so that the zero checked later shows that
  // LoadText scrolled back.
  QTRY_VERIFY(editor.verticalScrollBar()->value() > 0);
  QTextCursor selection(editor.document());
  selection.setPosition(1);
  selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  editor.setTextCursor(selection);
  editor.LoadText(QStringLiteral("\u2029new\n") + lines);

  // The new load leaves the cursor at the start, without the old selection, and scrolls back to
  // the top.
  QCOMPARE(editor.textCursor().position(), 0);
  QVERIFY(!editor.textCursor().hasSelection());
  QTRY_COMPARE(editor.verticalScrollBar()->value(), 0);
  QTextCursor afterStandIn(editor.document());
  afterStandIn.setPosition(1);
  editor.setTextCursor(afterStandIn);
  TypeText(&editor, QStringLiteral("\uFFFC"));
  QCOMPARE(editor.LineText(0), QStringLiteral("\u2029\uFFFCnew"));
  QCOMPARE(editor.LineCount(), std::size_t{1001});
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
    // Asking for the bounding rectangle lays the block out, so layout()->lineAt(0) has a line to
    // measure.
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
  // The load's stand-in comes back with it.
  editor.undo();
  QCOMPARE(EditorLines(editor), QStringList());
  editor.redo();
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
  // The copy has the real U+2029, the literal U+FFFC and a closing "\n" for the line.
  QCOMPARE(copied->text(), QStringLiteral("a\u2029\uFFFCzb\n"));
  editor.moveCursor(QTextCursor::End);
  // The copy ends with a break, so pasting it at the end adds exactly one line.
  editor.insertFromMimeData(copied.get());
  QCOMPARE(EditorLines(editor), QStringList({"a\u2029\uFFFCzb", "a\u2029\uFFFCzb"}));
  // "\r\n" first ends the empty line that the cursor is on, and U+FDD1 then starts the last line.
  Paste(editor, QStringLiteral("\r\n\uFDD1"));
  QCOMPARE(EditorLines(editor), QStringList({"a\u2029\uFFFCzb", "a\u2029\uFFFCzb", "", "\uFDD1"}));

  // An undo takes back a whole paste, and a redo brings it back.
  editor.undo();
  // One undo removes both lines of the paste.
  QCOMPARE(editor.LineCount(), std::size_t{2});
  editor.redo();
  QCOMPARE(editor.LineText(3), QStringLiteral("\uFDD1"));
}

void TestSetEditor::charactersThatNeedStandInsGoInAsThem_data() {
  QTest::addColumn<QString>("character");
  QTest::addColumn<QString>("way");
  const QList<std::pair<const char*, char16_t>> characters = {
      {"line separator", u'\u2028'},
      {"paragraph separator", u'\u2029'},
      {"beginning of frame", u'\uFDD0'},
      {"end of frame", u'\uFDD1'},
  };
  for (const auto& [name, character] : characters) {
    // Every character goes in by key, by an input-method commit and by paste. The noncharacters
    // skip the key path, which leaves ten rows.
    for (const char* way : {"typed", "input method", "pasted"}) {
      // A key that carries a noncharacter types nothing, in Qt as here.
      if (QChar::isNonCharacter(character) && qstrcmp(way, "typed") == 0) continue;
      QTest::addRow("%s, %s", name, way) << QString(QChar(character)) << QString::fromLatin1(way);
    }
  }
}

void TestSetEditor::charactersThatNeedStandInsGoInAsThem() {
  QFETCH(QString, character);
  QFETCH(QString, way);
  TTestEditor editor;
  editor.resize(400, 200);
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  editor.LoadText(QStringLiteral("ab\n"));
  QTextCursor cursor(editor.document());
  cursor.setPosition(1);
  editor.setTextCursor(cursor);
  if (way == "typed") {
    TypeText(&editor, character);
  } else if (way == "input method") {
    QInputMethodEvent commit;
    commit.setCommitString(character);
    QApplication::sendEvent(&editor, &commit);
  } else {
    Paste(editor, character);
  }
  // The cursor sits between "a" and "b", so the character lands inside the one existing line.
  const QString line = "a" + character + "b";
  QCOMPARE(EditorLines(editor), QStringList({line}));
  QCOMPARE(WriterLines(editor), QStringList({line}));
  // It shows as a stand-in inside the one line that it is written in.
  QCOMPARE(editor.document()->toRawText(), QStringLiteral("a\uFFFCb\u2029"));
  const QTextBlock block = editor.document()->firstBlock();
  // This lays the block out, so lineCount reports the lines actually drawn.
  editor.document()->documentLayout()->blockBoundingRect(block);
  QCOMPARE(block.layout()->lineCount(), 1);
}

void TestSetEditor::returnAndShiftReturnStartALine_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::addRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
  QTest::addRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::addRow("Shift+Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier | Qt::ShiftModifier);
}

void TestSetEditor::returnAndShiftReturnStartALine() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  TSetEditor editor(nullptr);
  // Inside a line in pieces too, whose piece Qt would carry on.
  const QString longLine(TSetDocument::kPieceLength + 10, u'x');
  editor.LoadText("abcd\n" + longLine + "\n");
  // The first press splits "abcd" at 2, leaving "ab", "cd", and the long line starting at 6. The
  // second position adds one for the piece edge, so it lands kPieceLength + 3 characters into the
  // long line.
  for (const int position : {2, 6 + int(TSetDocument::kPieceLength) + 1 + 3}) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    editor.setTextCursor(cursor);
    QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  }
  const QStringList lines({"ab", "cd", longLine.left(TSetDocument::kPieceLength + 3),
                           longLine.mid(TSetDocument::kPieceLength + 3)});
  QCOMPARE(EditorLines(editor), lines);
  QCOMPARE(WriterLines(editor), lines);
  // No key, Shift included, leaves a line separator inside a block. Each press starts a real line.
  QVERIFY(!editor.document()->toRawText().contains(QChar::LineSeparator));
}

void TestSetEditor::undoTakesBackALoadAndRedoKeysRedoIt_data() {
  QTest::addColumn<int>("redoModifiers");
  QTest::addColumn<int>("redoKey");
  QTest::addRow("Ctrl+Shift+Z") << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_Z);
  QTest::addRow("Ctrl+Y") << int(Qt::ControlModifier) << int(Qt::Key_Y);
}

void TestSetEditor::undoTakesBackALoadAndRedoKeysRedoIt() {
  QFETCH(int, redoModifiers);
  QFETCH(int, redoKey);
  const auto redo = [&](TSetEditor& editor) {
    QTest::keyClick(&editor, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
  };
  TSetEditor editor(nullptr);
  editor.LoadText(QStringLiteral("earlier\n\u2029\n"));
  // After LoadText the cursor is at 0, so the typing goes in front of "earlier".
  TypeText(&editor, QStringLiteral("typed "));
  const QStringList earlier({"typed earlier", "\u2029"});
  QCOMPARE(EditorLines(editor), earlier);
  // Load goes through the UTF-8 path, unlike the LoadText before it.
  editor.Load(TSetText::FromUtf8("main_setting\nalpha\n"));
  const QStringList loaded({"main_setting", "alpha"});

  QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(EditorLines(editor), earlier);
  redo(editor);
  QCOMPARE(EditorLines(editor), loaded);

  // Edits after the load go first, then the load; the earlier edits are
  // in the text it brings back. The history starts afresh with it.
  editor.moveCursor(QTextCursor::End);
  TypeText(&editor, QStringLiteral("x"));
  QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(EditorLines(editor), loaded);
  QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(EditorLines(editor), earlier);
  // The typing done before the load cannot be undone on its own, so a third Ctrl+Z changes
  // nothing.
  QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(EditorLines(editor), earlier);
  redo(editor);
  QCOMPARE(EditorLines(editor), loaded);
}

void TestSetEditor::screenReaderReadsTheSetsLines() {
  TSetEditor editor(nullptr);
  editor.resize(400, 200);
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  const qsizetype piece = TSetDocument::kPieceLength;
  const QString longLine = QString(piece, u'a') + QString(10, u'b');
  const QString text = "main_setting\nx\u2029y\u2028z\n" + longLine + "\n";
  editor.LoadText(text);

  QAccessibleInterface* editable = QAccessible::queryAccessibleInterface(&editor);
  QVERIFY(editable != nullptr);
  QCOMPARE(editable->role(), QAccessible::EditableText);
  QCOMPARE(editable->text(QAccessible::Name), QStringLiteral("Строки сета"));
  QVERIFY(editable->state().editable);
  QVERIFY(editable->state().multiLine);
  QAccessibleTextInterface* lines = editable->textInterface();
  QVERIFY(lines != nullptr);
  QCOMPARE(lines->characterCount(), text.size());
  QCOMPARE(lines->text(0, lines->characterCount()), text);
  QCOMPARE(editable->text(QAccessible::Value), text);

  // Each line with its line break, as Qt's own text interfaces give it.
  struct Line {
    int offset;
    QString text;
    int start;
  };
  const int longStart = 19;
  for (const Line& line :
       {Line{0, "main_setting\n", 0}, Line{12, "main_setting\n", 0},
        Line{14, "x\u2029y\u2028z\n", 13}, Line{longStart + int(piece), longLine + "\n", longStart},
        Line{int(text.size()), "", int(text.size())}}) {
    int start = -2;
    int end = -2;
    QCOMPARE(lines->textAtOffset(line.offset, QAccessible::LineBoundary, &start, &end), line.text);
    QCOMPARE(start, line.start);
    QCOMPARE(end, line.start + line.text.size());
  }
  int start = -2;
  int end = -2;
  QCOMPARE(lines->textAfterOffset(14, QAccessible::LineBoundary, &start, &end), longLine + "\n");
  QCOMPARE(lines->textBeforeOffset(14, QAccessible::LineBoundary, &start, &end),
           QStringLiteral("main_setting\n"));
  // The first line has no line before it, which gives empty text and a start of -1.
  QCOMPARE(lines->textBeforeOffset(3, QAccessible::LineBoundary, &start, &end), QString());
  QCOMPARE(start, -1);

  // The cursor in offsets too: past a piece's edge, one more position.
  lines->setCursorPosition(longStart + int(piece) + 2);
  QCOMPARE(editor.textCursor().position(), longStart + int(piece) + 3);
  QCOMPARE(lines->cursorPosition(), longStart + int(piece) + 2);
  lines->setSelection(0, 13, 16);
  QCOMPARE(editor.textCursor().selectedText().size(), 3);
  QCOMPARE(lines->selectionCount(), 1);
  lines->selection(0, &start, &end);
  QCOMPARE(std::pair(start, end), std::pair(13, 16));
}

void TestSetEditor::screenReaderEditsThroughStandIns() {
  TSetEditor editor(nullptr);
  editor.LoadText(QStringLiteral("main_setting\nalpha\n"));
  QAccessibleEditableTextInterface* edit =
      QAccessible::queryAccessibleInterface(&editor)->editableTextInterface();
  QVERIFY(edit != nullptr);
  edit->insertText(14, QStringLiteral("\u2028"));
  // "main" becomes "MAIN" and a break. Deleting offset 5 then removes the "_" that starts the new
  // second line.
  edit->replaceText(0, 4, QStringLiteral("MAIN\n"));
  edit->deleteText(5, 6);
  QCOMPARE(EditorLines(editor), QStringList({"MAIN", "setting", "a\u2028lpha"}));
  QCOMPARE(editor.document()->toRawText().count(QChar::ObjectReplacementCharacter), 1);
}

QTEST_MAIN(TestSetEditor)
#include "tst_set_editor.moc"
