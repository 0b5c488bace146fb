// SPDX-License-Identifier: GPL-3.0-or-later
#include "set_document.h"

#include <algorithm>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QPlainTextDocumentLayout>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "setconv/errors.h"
#include "stand_in.h"

namespace {

// The text with each of its line breaks (CR LF, LF or CR) as one "\n", the
// document's own.
QString WithEditorBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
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
  const std::size_t end = std::min(utf8.size(), from + TSetDocument::kDecodeRunBytes);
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
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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

// The number with its digits in groups of three, as Russian writes it.
std::string GroupedDigits(qsizetype number) {
  std::string digits = std::to_string(number);
  for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(std::size_t(at), "\u00A0");  // no line break inside
  }
  return digits;
}

// "символ" in the form that goes with the number.
const char* CharactersWord(qsizetype number) {
  const qsizetype lastTwo = number % 100;
  const qsizetype last = number % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return "символов";
  if (last == 1) return "символ";
  if (last >= 2 && last <= 4) return "символа";
  return "символов";
}

}  // namespace

// The undo step of a load, the first of the history: it holds the text that
// the document does not show, the earlier one until it is undone. One copy
// of a text in UTF-8 costs a few hundredths of what Qt's own history of
// 700,000 inserted lines would.
// TSetDocument::Undo takes a load back itself, with the history started
// afresh; Qt's own undo, from the document, swaps the texts in place,
// where Qt keeps each text it takes out until the next load.
class TSetDocument::TLoadUndo : public QAbstractUndoItem {
 public:
  TLoadUndo(TSetDocument& document, QByteArray other)
      : document_(document), other_(std::move(other)) {}
  ~TLoadUndo() override {
    if (document_.load_ == this) document_.load_ = nullptr;
  }

  void undo() override { Swap(); }
  void redo() override { Swap(); }
  QByteArray TakeText() { return std::move(other_); }

 private:
  void Swap() {
    QByteArray shown = document_.Text().toUtf8();
    document_.ReplaceAll(other_);
    other_ = std::move(shown);
  }

  TSetDocument& document_;
  QByteArray other_;
};

TSetText::TSetText(const setconv::SetLines& lines) {
  utf8_.reserve(lines.bytes().size() + lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setconv::ForEachEditorLine(lines[i], [this](std::string_view line) {
      utf8_.append(line);
      utf8_.push_back('\n');
    });
  }
  CheckFits();
}

TSetText TSetText::FromUtf8(std::string utf8) {
  TSetText text;
  text.utf8_ = std::move(utf8);
  text.CheckFits();
  return text;
}

void TSetText::CheckFits() const {
  // No byte of UTF-8 decodes to more than one UTF-16 unit: only a text of
  // more bytes than the editor holds characters needs its count.
  if (utf8_.size() <= std::size_t(TSetDocument::kMaxLength)) return;
  qsizetype length = 0;
  ForEachDecodedRun(utf8_, [&length](const QString& run) { length += run.size(); });
  TSetDocument::CheckFits(length);
}

TSetDocument::TSetDocument(QObject* parent)
    : QObject(parent), document_(new QTextDocument(this)), standIns_(new TStandInHandler(this)) {
  document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
  document_->documentLayout()->registerHandler(TStandInHandler::kObjectType, standIns_);
  document_->setUndoRedoEnabled(true);
  // An edit after an undone load takes the place of its redo.
  connect(document_, &QTextDocument::undoCommandAdded, this, [this] { unloaded_.reset(); });
}

TSetDocument::~TSetDocument() {
  // Its undo steps point here: they go first.
  delete document_;
}

void TSetDocument::CheckFits(qsizetype length) {
  if (length <= kMaxLength) return;
  throw setconv::Error("Сет не помещается в редактор: ему нужно " + GroupedDigits(length) + " " +
                       CharactersWord(length) + ", а редактор вмещает не больше " +
                       GroupedDigits(kMaxLength));
}

qsizetype TSetDocument::Length() const {
  // characterCount() counts one more separator after the last line.
  const int end = document_->characterCount() - 1;
  return end - PieceEdges(0, end);
}

std::size_t TSetDocument::LineCount() const {
  int lines = document_->blockCount();
  if (pieces_) {
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
      lines -= ContinuesLine(block);
    }
  }
  return std::size_t(lines - (LastLineIsEmpty() ? 1 : 0));
}

bool TSetDocument::LastLineIsEmpty() const {
  for (QTextBlock block = document_->lastBlock(); block.isValid(); block = block.previous()) {
    if (block.length() > 1) return false;
    if (!ContinuesLine(block)) return true;
  }
  return true;
}

QString TSetDocument::LineText(std::size_t index) const {
  if (index >= LineCount()) return QString();
  return LineFrom(FirstBlockOfLine(index));
}

QTextBlock TSetDocument::FirstBlockOfLine(std::size_t index) const {
  if (!pieces_) return document_->findBlockByNumber(int(index));
  std::size_t line = 0;
  QTextBlock block = document_->begin();
  for (; block.isValid(); block = block.next()) {
    if (!ContinuesLine(block) && line++ == index) break;
  }
  return block;
}

bool TSetDocument::ContinuesLine(const QTextBlock& block) {
  return block.isValid() && block.previous().isValid() &&
         block.blockFormat().boolProperty(kContinuesLineProperty);
}

QString TSetDocument::LineFrom(const QTextBlock& first) {
  QString line = BlockText(first);
  for (QTextBlock block = first.next(); ContinuesLine(block); block = block.next()) {
    line += BlockText(block);
  }
  return line;
}

qsizetype TSetDocument::PieceEdges(int from, int to) const {
  if (!pieces_) return 0;
  qsizetype edges = 0;
  for (QTextBlock block = document_->findBlock(from).next();
       block.isValid() && block.position() <= to; block = block.next()) {
    edges += ContinuesLine(block);
  }
  return edges;
}

QString TSetDocument::BlockText(const QTextBlock& block) {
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

QString TSetDocument::Text(qsizetype from, qsizetype to) const {
  if (from == 0 && to >= Length() && !pieces_) {
    // The whole text at once, which is much faster than block by block.
    QString text = document_->toRawText();
    if (!text.contains(QChar::ObjectReplacementCharacter)) {
      text.replace(QChar::ParagraphSeparator, u'\n');
      return text;
    }
  }
  return TextBetween(PositionOf(from), PositionOf(to));
}

QString TSetDocument::TextBetween(int start, int end) const {
  QString text;
  for (QTextBlock block = document_->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next()) {
    if (block.position() > start && !ContinuesLine(block)) text += u'\n';
    const QString line = BlockText(block);
    const int from = std::max(start - block.position(), 0);
    const int to = std::min(end - block.position(), int(line.size()));
    if (to > from) text += QStringView(line).mid(from, to - from);
  }
  return text;
}

int TSetDocument::PositionOf(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, Length());
  if (!pieces_) return int(offset);
  qsizetype lineStart = 0;  // the offset of the block's first character
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    const qsizetype characters = block.length() - 1;
    if (offset <= lineStart + characters) return int(block.position() + offset - lineStart);
    lineStart += characters + (ContinuesLine(block.next()) ? 0 : 1);
  }
  return document_->characterCount() - 1;
}

qsizetype TSetDocument::OffsetOf(int position) const {
  position = std::clamp(position, 0, document_->characterCount() - 1);
  return position - PieceEdges(0, position);
}

void TSetDocument::LineBounds(qsizetype offset, qsizetype* start, qsizetype* end) const {
  QTextBlock first = document_->findBlock(PositionOf(offset));
  while (ContinuesLine(first)) first = first.previous();
  QTextBlock last = first;
  while (ContinuesLine(last.next())) last = last.next();
  *start = OffsetOf(first.position());
  *end = OffsetOf(last.position() + last.length() - 1);
}

void TSetDocument::ClearLines() { LoadText(QString()); }

void TSetDocument::AppendLine(const QString& line) {
  const QString text = WithEditorBreaks(line);
  QTextCursor cursor(document_);
  cursor.movePosition(QTextCursor::End);
  // The last line may lack its line break after the user's typing.
  const bool unended = !LastLineIsEmpty();
  CheckFits(Length() + (unended ? 1 : 0) + text.size() + 1);
  cursor.beginEditBlock();
  Insert(cursor, (unended ? QStringLiteral("\n") : QString()) + text + u'\n');
  cursor.endEditBlock();
}

void TSetDocument::Load(const TSetText& text) {
  LoadWith([&](QTextCursor& cursor) {
    ForEachDecodedRun(text.Utf8(), [&](const QString& run) { Insert(cursor, run); });
  });
}

void TSetDocument::LoadText(const QString& text) {
  CheckFits(text.size());
  LoadWith([&](QTextCursor& cursor) { Insert(cursor, text); });
}

template <class InsertAll>
void TSetDocument::LoadWith(InsertAll&& insert) {
  QByteArray earlier = Text().toUtf8();
  unloaded_.reset();
  ResetWith(std::forward<InsertAll>(insert));
  load_ = new TLoadUndo(*this, std::move(earlier));
  document_->appendUndoItem(load_);
}

template <class InsertAll>
void TSetDocument::ResetWith(InsertAll&& insert) {
  // Also empties the undo history: its steps would not fit the new text.
  document_->setPlainText(QString());
  pieces_ = false;
  // The loaded text goes in with few calls to the document, and none that
  // Qt's history keeps: 500,000 single appends take Qt seconds longer than
  // the same text at once, and its history of them would take more memory
  // than the text.
  document_->setUndoRedoEnabled(false);
  QTextCursor cursor(document_);
  cursor.beginEditBlock();
  insert(cursor);
  cursor.endEditBlock();
  document_->setUndoRedoEnabled(true);
}

bool TSetDocument::IsUndoAvailable() const { return document_->isUndoAvailable(); }

bool TSetDocument::IsRedoAvailable() const {
  return document_->isRedoAvailable() || unloaded_.has_value();
}

void TSetDocument::Undo() {
  if (load_ != nullptr && document_->availableUndoSteps() == 1) {
    UndoLoad();
  } else {
    document_->undo();
  }
}

void TSetDocument::Redo() {
  if (unloaded_ && !document_->isRedoAvailable()) {
    RedoLoad();
  } else {
    document_->redo();
  }
}

void TSetDocument::UndoLoad() {
  QByteArray loaded = Text().toUtf8();
  const QByteArray earlier = load_->TakeText();
  ResetWith([&](QTextCursor& cursor) {
    ForEachDecodedRun(std::string_view(earlier.data(), std::size_t(earlier.size())),
                      [&](const QString& run) { Insert(cursor, run); });
  });
  unloaded_ = std::move(loaded);
}

void TSetDocument::RedoLoad() {
  const QByteArray loaded = *std::move(unloaded_);
  LoadWith([&](QTextCursor& cursor) {
    ForEachDecodedRun(std::string_view(loaded.data(), std::size_t(loaded.size())),
                      [&](const QString& run) { Insert(cursor, run); });
  });
}

void TSetDocument::ReplaceAll(QByteArrayView utf8) {
  // Not setPlainText or clear: they empty the undo history whose step runs
  // this.
  QTextCursor cursor(document_);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  cursor.setBlockFormat(QTextBlockFormat());
  ForEachDecodedRun(std::string_view(utf8.data(), std::size_t(utf8.size())),
                    [&](const QString& run) { Insert(cursor, run); });
  cursor.endEditBlock();
}

bool TSetDocument::NeedsOwnInsert(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c == u'\n' || c == u'\r' || NeedsStandIn(c); });
}

void TSetDocument::Insert(QTextCursor& cursor, const QString& input) {
  const QString text = input.contains(u'\r') ? WithEditorBreaks(input) : input;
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
    if (NeedsStandIn(c)) {
      insertUpTo(i);
      cursor.insertText(QString(QChar::ObjectReplacementCharacter), StandInFormat(c));
      from = i + 1;
    }
    ++inBlock;
  }
  insertUpTo(text.size());
}

bool TSetDocument::Fits(int start, int end, qsizetype inserted) const {
  // The document's own count takes the pieces' edges for characters; only
  // near the limit is the exact count worth its walk through the blocks.
  const qsizetype rough = document_->characterCount() - 1 - (end - start);
  if (rough + inserted <= kMaxLength) return true;
  const qsizetype exact =
      rough - PieceEdges(0, document_->characterCount() - 1) + PieceEdges(start, end);
  return exact + inserted <= kMaxLength;
}

void TSetDocument::StepOverPieceEdges(QTextCursor& cursor, bool backwards) const {
  if (!pieces_ || cursor.hasSelection()) return;
  if (backwards) {
    while (cursor.atBlockStart() && ContinuesLine(cursor.block())) {
      cursor.movePosition(QTextCursor::PreviousCharacter);
    }
  } else {
    while (cursor.atBlockEnd() && ContinuesLine(cursor.block().next())) {
      cursor.movePosition(QTextCursor::NextCharacter);
    }
  }
}

TSetDocument::TUtf8Lines::TUtf8Lines(const TSetDocument& document)
    : document_(document), text_(document.document_->toRawText()), count_(document.LineCount()) {
  ends_.reserve(count_);
  if (document.pieces_) {
    // A piece's edge ends no line.
    qsizetype end = -1;
    for (QTextBlock block = document.document_->begin(); block.isValid() && ends_.size() < count_;
         block = block.next()) {
      end += block.length();
      if (!ContinuesLine(block.next())) ends_.push_back(end);
    }
    return;
  }
  qsizetype start = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    qsizetype end = text_.indexOf(QChar::ParagraphSeparator, start);
    if (end < 0) end = text_.size();
    ends_.push_back(end);
    start = end + 1;
  }
}

std::string_view TSetDocument::TUtf8Lines::Line(std::size_t index) const {
  const qsizetype start = index == 0 ? 0 : ends_[index - 1] + 1;
  const QStringView line = QStringView(text_).mid(start, ends_[index] - start);
  bytes_.clear();
  utf8_.resetState();
  // A stand-in reads back as the character it stands for, and a line in
  // pieces holds their edges: such a line is read block by block, which
  // spares a long one a copy of itself.
  if (line.contains(QChar::ObjectReplacementCharacter) ||
      line.contains(QChar::ParagraphSeparator)) {
    // Address space only: the pages are touched as the bytes are written.
    bytes_.reserve(std::size_t(utf8_.requiredSpace(line.size())));
    QTextBlock block = document_.document_->findBlock(int(start));
    do {
      Append(BlockText(block));
      block = block.next();
    } while (ContinuesLine(block));
  } else {
    Append(line);
  }
  return bytes_;
}

void TSetDocument::TUtf8Lines::Append(QStringView text) const {
  const std::size_t used = bytes_.size();
  bytes_.resize(used + std::size_t(utf8_.requiredSpace(text.size())));
  const char* end = utf8_.appendToBuffer(bytes_.data() + used, text);
  bytes_.resize(std::size_t(end - bytes_.data()));
}
