#include "set_editor.h"

#include <algorithm>
#include <string>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStringDecoder>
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

bool HoldsBreaks(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c == u'\n' || c == u'\r' || IsBlockBreaker(c);
  });
}

constexpr int kContinuesLineProperty = QTextFormat::UserProperty + 2;

QTextBlockFormat PieceFormat() {
  QTextBlockFormat format;
  format.setProperty(kContinuesLineProperty, true);
  return format;
}

// Text goes into the document in runs of at most this many characters
// (but one run when it is the whole text), so that no run costs a copy of a
// large text.
constexpr qsizetype kRunLength = qsizetype{1} << 20;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the run of the text from that byte ends: before a byte that
// begins a character, or inside a run of more stray continuation bytes than
// a character holds. Runs cut so decode exactly as the whole text would.
std::size_t DecodeRunEnd(std::string_view utf8, std::size_t from) {
  const std::size_t end = std::min(utf8.size(), from + TSetEditor::kDecodeRunBytes);
  // A character is a lead byte and at most three continuation bytes.
  for (std::size_t cut = end; cut > from && cut + 3 >= end; --cut) {
    if (cut == utf8.size() || !IsContinuationByte(utf8[cut])) return cut;
  }
  return end;
}

// Calls use with the UTF-16 of each run of the text, in order, in one buffer
// that every run reuses. Each run keeps a U+FEFF at its start, which
// QString::fromUtf8 would drop as a byte-order mark: in a set it is a
// character of its field.
template <class Use>
void ForEachDecodedRun(std::string_view utf8, Use&& use) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                   QStringDecoder::Flag::ConvertInitialBom);
  QString run;
  for (std::size_t from = 0, end = 0; from < utf8.size(); from = end) {
    end = DecodeRunEnd(utf8, from);
    const QByteArrayView bytes(utf8.data() + from, qsizetype(end - from));
    run.resize(decoder.requiredSpace(bytes.size()));
    const QChar* decoded = decoder.appendToBuffer(run.data(), bytes);
    run.truncate(decoded - run.constData());
    use(run);
  }
}

}  // namespace

TSetEditor::TSetEditor(QWidget* parent)
    : QPlainTextEdit(parent), standIns_(new TStandInHandler(this)) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A set line is often one long word: break it anywhere rather than let it
  // run out of sight.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there: a scroll bar that comes and goes changes the text's width,
  // and Qt then gives every block a layout of its own, some 330 bytes each.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUndoRedoEnabled(true);
  document()->documentLayout()->registerHandler(TStandInHandler::kObjectType,
                                                standIns_);
}

TSetEditor::~TSetEditor() = default;

qsizetype TSetEditor::Length() const {
  // characterCount() counts one more separator after the last line.
  const int end = document()->characterCount() - 1;
  return end - PieceEdges(0, end);
}

std::size_t TSetEditor::LineCount() const {
  const QTextDocument& text = *document();
  int lines = text.blockCount();
  if (pieces_) {
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
      lines -= ContinuesLine(block);
    }
  }
  return std::size_t(lines - (LastLineIsEmpty() ? 1 : 0));
}

bool TSetEditor::LastLineIsEmpty() const {
  for (QTextBlock block = document()->lastBlock(); block.isValid();
       block = block.previous()) {
    if (block.length() > 1) return false;
    if (!ContinuesLine(block)) return true;
  }
  return true;
}

QString TSetEditor::LineText(std::size_t index) const {
  if (index >= LineCount()) return QString();
  return LineFrom(FirstBlockOfLine(index));
}

QTextBlock TSetEditor::FirstBlockOfLine(std::size_t index) const {
  if (!pieces_) return document()->findBlockByNumber(int(index));
  std::size_t line = 0;
  QTextBlock block = document()->begin();
  for (; block.isValid(); block = block.next()) {
    if (!ContinuesLine(block) && line++ == index) break;
  }
  return block;
}

bool TSetEditor::ContinuesLine(const QTextBlock& block) {
  return block.isValid() && block.previous().isValid() &&
         block.blockFormat().boolProperty(kContinuesLineProperty);
}

QString TSetEditor::LineFrom(const QTextBlock& first) {
  QString line = BlockText(first);
  for (QTextBlock block = first.next(); ContinuesLine(block); block = block.next()) {
    line += BlockText(block);
  }
  return line;
}

qsizetype TSetEditor::PieceEdges(int from, int to) const {
  if (!pieces_) return 0;
  qsizetype edges = 0;
  for (QTextBlock block = document()->findBlock(from).next();
       block.isValid() && block.position() <= to; block = block.next()) {
    edges += ContinuesLine(block);
  }
  return edges;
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
  const bool unended = !LastLineIsEmpty();
  CheckFits(Length() + (unended ? 1 : 0) + text.size() + 1);
  cursor.beginEditBlock();
  InsertExact(cursor, (unended ? QStringLiteral("\n") : QString()) + text + u'\n');
  cursor.endEditBlock();
}

void TSetEditor::LoadText(const QString& text) {
  CheckFits(text.size());
  LoadWith([&](QTextCursor& cursor) { InsertExact(cursor, text); });
}

void TSetEditor::LoadUtf8Text(std::string_view utf8) {
  CheckFits(LengthOfUtf8(utf8));
  LoadWith([&](QTextCursor& cursor) {
    ForEachDecodedRun(utf8, [&](const QString& run) { InsertExact(cursor, run); });
  });
}

qsizetype TSetEditor::LengthOfUtf8(std::string_view utf8) {
  qsizetype length = 0;
  ForEachDecodedRun(utf8, [&length](const QString& run) { length += run.size(); });
  return length;
}

void TSetEditor::LoadWith(const std::function<void(QTextCursor&)>& insert) {
  document()->setPlainText(QString());
  pieces_ = false;
  // The loaded text goes in with few calls to the document: 500,000 single
  // appends take Qt seconds longer than the same text at once.
  document()->setUndoRedoEnabled(false);
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  insert(cursor);
  cursor.endEditBlock();
  document()->setUndoRedoEnabled(true);
  setTextCursor(QTextCursor(document()));
  ensureCursorVisible();
}

void TSetEditor::InsertExact(QTextCursor& cursor, const QString& text) {
  const QTextCharFormat plain;
  // Each "\n" in a text that Qt inserts starts a block of the format of the
  // block the text went into: after a piece, a line break goes in alone.
  bool inPiece = ContinuesLine(cursor.block());
  qsizetype inBlock = cursor.positionInBlock();
  qsizetype from = 0;  // the text before it is in
  const auto insertUpTo = [&](qsizetype to) {
    while (from < to) {
      qsizetype end = from == 0 && to == text.size() ? to : std::min(to, from + kRunLength);
      if (end < to && text[end].isLowSurrogate()) --end;
      cursor.insertText(text.mid(from, end - from), plain);
      from = end;
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n') {
      inBlock = 0;
      if (inPiece) {
        insertUpTo(i);
        cursor.insertBlock(QTextBlockFormat(), plain);
        from = i + 1;
        inPiece = false;
      }
      continue;
    }
    // A piece never ends between the two halves of a surrogate pair.
    if (inBlock >= kPieceLength && !c.isLowSurrogate()) {
      insertUpTo(i);
      cursor.insertBlock(PieceFormat(), plain);
      inPiece = pieces_ = true;
      inBlock = 0;
    }
    if (IsBlockBreaker(c)) {
      insertUpTo(i);
      cursor.insertText(QString(QChar::ObjectReplacementCharacter), StandInFormat(c));
      from = i + 1;
    }
    ++inBlock;
  }
  insertUpTo(text.size());
}

void TSetEditor::InsertAtCursor(const QString& text) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  InsertExact(cursor, text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

QString TSetEditor::SelectedText(const QTextCursor& selection) const {
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  QString text;
  for (QTextBlock block = document()->findBlock(start);
       block.isValid() && block.position() <= end; block = block.next()) {
    if (block.position() > start && !ContinuesLine(block)) text += u'\n';
    const QString line = BlockText(block);
    const int from = std::max(start - block.position(), 0);
    const int to = std::min(end - block.position(), int(line.size()));
    if (to > from) text += QStringView(line).mid(from, to - from);
  }
  return text;
}

bool TSetEditor::RefusesInsert(qsizetype inserted) {
  const QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  // The document's own count takes the pieces' edges for characters; only
  // near the limit is the exact count worth its walk through the blocks.
  const qsizetype rough = document()->characterCount() - 1 - (end - start);
  if (rough + inserted <= kMaxLength) return false;
  const qsizetype exact = rough - PieceEdges(0, document()->characterCount() - 1) +
                          PieceEdges(start, end);
  if (exact + inserted <= kMaxLength) return false;
  QApplication::beep();
  return true;
}

void TSetEditor::StepOverPieceEdges(bool backwards) {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) return;
  if (backwards) {
    while (cursor.atBlockStart() && ContinuesLine(cursor.block())) {
      cursor.movePosition(QTextCursor::PreviousCharacter);
    }
  } else {
    while (cursor.atBlockEnd() && ContinuesLine(cursor.block().next())) {
      cursor.movePosition(QTextCursor::NextCharacter);
    }
  }
  setTextCursor(cursor);
}

void TSetEditor::keyPressEvent(QKeyEvent* event) {
  const qsizetype inserted = InsertedByKey(*event);
  if (inserted > 0 && !isReadOnly()) {
    if (RefusesInsert(inserted)) {
      event->accept();
      return;
    }
    // Qt would start a line inside a piece as a piece, and take the
    // characters it breaks blocks at for breaks. Shift+Return stays Qt's
    // own: a line separator inside the line.
    const bool newLine = event->matches(QKeySequence::InsertParagraphSeparator);
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (newLine || (!returnKey && HoldsBreaks(event->text()))) {
      InsertAtCursor(newLine ? QStringLiteral("\n") : WithEditorBreaks(event->text()));
      event->accept();
      return;
    }
  }
  if (pieces_ && !isReadOnly()) {
    const bool backspace = event->key() == Qt::Key_Backspace &&
                           !(event->modifiers() & ~Qt::ShiftModifier);
    if (backspace || event->matches(QKeySequence::Delete)) StepOverPieceEdges(backspace);
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TSetEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString committed = event->commitString();
  if (!committed.isEmpty() && RefusesInsert(committed.size())) {
    event->accept();
    return;
  }
  if (HoldsBreaks(committed) && event->preeditString().isEmpty() && !isReadOnly()) {
    InsertAtCursor(WithEditorBreaks(committed));
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void TSetEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || isReadOnly()) return;
  const QString text = WithEditorBreaks(source->text());
  if (text.isEmpty() || RefusesInsert(text.size())) return;
  InsertAtCursor(text);
}

QMimeData* TSetEditor::createMimeDataFromSelection() const {
  // Qt's own copy goes through toPlainText's conversions and would copy a
  // stand-in as the object character.
  auto* data = new QMimeData;
  data->setText(SelectedText(textCursor()));
  return data;
}
