#include "set_editor.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "setconv/errors.h"
#include "stand_in.h"

namespace {

// The characters a key press would put in: QPlainTextEdit inserts Return
// and Enter as a line break and any other printable text or a tab as it is.
qsizetype InsertedByKey(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return 1;
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  if (!text.front().isPrint() && text.front() != u'\t') return 0;
  return text.size();
}

// The text with each of its line breaks (CR LF, LF or CR) as one "\n", the
// editor's own.
QString WithEditorBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

std::vector<qsizetype> BlockBreakers(const QString& text) {
  std::vector<qsizetype> found;
  const QChar* const begin = text.constData();
  const QChar* const end = begin + text.size();
  for (const QChar* c = begin; c != end; ++c) {
    if (IsBlockBreaker(*c)) found.push_back(c - begin);
  }
  return found;
}

}  // namespace

TSetEditor::TSetEditor(QWidget* parent)
    : QPlainTextEdit(parent), standIns_(new TStandInHandler(this)) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A set line is often one long word: break it anywhere rather than let it
  // run out of sight.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUndoRedoEnabled(true);
  document()->documentLayout()->registerHandler(TStandInHandler::kObjectType,
                                                standIns_);
}

TSetEditor::~TSetEditor() = default;

qsizetype TSetEditor::Length() const {
  // characterCount() counts one more separator after the last line.
  return document()->characterCount() - 1;
}

std::size_t TSetEditor::LineCount() const {
  const QTextDocument& text = *document();
  const bool emptyLast = text.lastBlock().length() == 1;
  return std::size_t(text.blockCount() - (emptyLast ? 1 : 0));
}

QString TSetEditor::LineText(std::size_t index) const {
  if (index >= LineCount()) return QString();
  return BlockText(document()->findBlockByNumber(int(index)));
}

QString TSetEditor::BlockText(const QTextBlock& block) {
  // Not toPlainText() and the like: they turn a no-break space into a
  // blank and U+2028 into a line break.
  QString text = block.text();
  if (!text.contains(QChar::ObjectReplacementCharacter)) return text;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const char16_t standsFor = StandInFor(fragment.charFormat());
    if (standsFor == 0) continue;
    const qsizetype from = fragment.position() - block.position();
    for (qsizetype i = from; i < from + fragment.length(); ++i) {
      if (text[i] == QChar::ObjectReplacementCharacter) text[i] = standsFor;
    }
  }
  return text;
}

void TSetEditor::CheckFits(qsizetype length) {
  if (length <= kMaxLength) return;
  throw setconv::Error("The set needs " + std::to_string(length) +
                       " characters in the editor, which holds at most " +
                       std::to_string(kMaxLength));
}

void TSetEditor::ClearLines() { LoadText(QString()); }

void TSetEditor::AppendLine(const QString& line) {
  const QString text = WithEditorBreaks(line);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // The last line may lack its line break after the user's typing.
  const bool unended = cursor.block().length() > 1;
  CheckFits(Length() + (unended ? 1 : 0) + text.size() + 1);
  cursor.beginEditBlock();
  if (unended) cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
  InsertExact(cursor, text);
  cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
  cursor.endEditBlock();
}

void TSetEditor::LoadText(const QString& text) {
  CheckFits(text.size());
  const std::vector<qsizetype> breakers = BlockBreakers(text);
  QString shown = text;
  for (const qsizetype at : breakers) {
    shown[at] = QChar::ObjectReplacementCharacter;
  }
  // In one call to the document: 500,000 single appends take Qt seconds
  // longer than the same text at once, and QPlainTextEdit::setPlainText
  // adds a pass that gives every character the cursor's format.
  document()->setPlainText(shown);
  if (!breakers.empty()) MarkStandIns(text, breakers);
  setTextCursor(QTextCursor(document()));
  ensureCursorVisible();
}

void TSetEditor::MarkStandIns(const QString& text,
                              const std::vector<qsizetype>& breakers) {
  // The stand-ins belong to the loaded text, not to an edit to undo.
  document()->setUndoRedoEnabled(false);
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  for (const qsizetype at : breakers) {
    cursor.setPosition(int(at));
    cursor.setPosition(int(at) + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(StandInFormat(text[at]));
  }
  cursor.endEditBlock();
  document()->setUndoRedoEnabled(true);
}

void TSetEditor::InsertExact(QTextCursor& cursor, const QString& text) {
  const QTextCharFormat plain;
  qsizetype start = 0;
  for (const qsizetype at : BlockBreakers(text)) {
    cursor.insertText(text.mid(start, at - start), plain);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      StandInFormat(text[at]));
    start = at + 1;
  }
  cursor.insertText(text.mid(start), plain);
}

QString TSetEditor::SelectedText(const QTextCursor& selection) const {
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  QString text;
  for (QTextBlock block = document()->findBlock(start);
       block.isValid() && block.position() <= end; block = block.next()) {
    if (block.position() > start) text += u'\n';
    const QString line = BlockText(block);
    const int from = std::max(start - block.position(), 0);
    const int to = std::min(end - block.position(), int(line.size()));
    if (to > from) text += QStringView(line).mid(from, to - from);
  }
  return text;
}

bool TSetEditor::RefusesInsert(qsizetype inserted) {
  const QTextCursor cursor = textCursor();
  const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
  if (Length() - selected + inserted <= kMaxLength) return false;
  QApplication::beep();
  return true;
}

void TSetEditor::keyPressEvent(QKeyEvent* event) {
  const qsizetype inserted = InsertedByKey(*event);
  if (inserted > 0 && !isReadOnly() && RefusesInsert(inserted)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TSetEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() &&
      RefusesInsert(event->commitString().size())) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void TSetEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || isReadOnly()) return;
  const QString text = WithEditorBreaks(source->text());
  if (text.isEmpty() || RefusesInsert(text.size())) return;
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  InsertExact(cursor, text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

QMimeData* TSetEditor::createMimeDataFromSelection() const {
  // Qt's own copy goes through toPlainText's conversions and would copy a
  // stand-in as the object character.
  auto* data = new QMimeData;
  data->setText(SelectedText(textCursor()));
  return data;
}
