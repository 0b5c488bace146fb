// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringEncoder>

#include "setconv/set_file.h"
#include "setconv/set_text.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;
class TStandInHandler;

// A set's lines as the text the editor loads, in UTF-8: each editor line
// that setconv::ForEachEditorLine makes of them, followed by "\n" (the rule
// that pellamar-convert follows too). Made only for a set that fits the
// editor: the constructor throws setconv::Error, in the words the user
// reads, when it would pass TSetDocument::kMaxLength characters.
class TSetText {
 public:
  explicit TSetText(const setconv::SetLines& lines);
  // The same of an editor text already made, for tests and benches.
  static TSetText FromUtf8(std::string utf8);

  std::string_view Utf8() const { return utf8_; }

 private:
  TSetText() = default;
  void CheckFits() const;

  std::string utf8_;
};

// The set editor's document, without a widget: the one place that knows
// how a set's lines are kept in Qt's document.
//
// The commands see it as a list of lines. What a line shows is what it
// holds, character for character:
// Qt's document takes U+2029 and its frame markers U+FDD0 and U+FDD1 as
// block breaks wherever they are inserted, and lays out U+2028 as a line
// break, while a set line may hold them as any other character; the
// document keeps each of them inside its line as a stand-in, an object
// character that shows the code and reads back as the character it stands
// for.
// Qt lays out a block whole, every time it changes or the width does, and
// a run without blanks in time that grows with the square of its length: a
// line of 4 MiB would hold the window for minutes, and at every key typed
// into it. A long line therefore goes into the document in pieces of
// kPieceLength characters, each a block that continues the line of the
// block before it; the lines, their count, their length, their text and a
// copy know nothing of the pieces' edges.
//
// Offsets count the characters the lines hold, a line break one, as the
// user reads them; positions are Qt's, pieces' edges included.
class TSetDocument : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLength = 16'777'215;
  // Such a piece lays out in about a millisecond.
  static constexpr qsizetype kPieceLength = 8192;
  // A load decodes about this many bytes at a time: the whole of a large
  // text in UTF-16, beside the document's own copy, would be most of a
  // paste's peak memory.
  static constexpr std::size_t kDecodeRunBytes = std::size_t{1} << 20;

  explicit TSetDocument(QObject* parent = nullptr);
  ~TSetDocument() override;

  // Throws setconv::Error, in the words the user reads, when a text of that
  // many characters would pass kMaxLength.
  static void CheckFits(qsizetype length);

  // The Qt document, for the editor that shows it.
  QTextDocument* TextDocument() const { return document_; }

  // The characters the document holds, a line break counting one.
  qsizetype Length() const;
  // The number of lines, not counting an empty last line: 0 when empty.
  std::size_t LineCount() const;
  // Line index without its line break; the empty text from LineCount() on.
  QString LineText(std::size_t index) const;
  // The characters from one offset to another, lines separated by "\n".
  QString Text(qsizetype from, qsizetype to) const;
  // All of it: what a load of this text would bring back.
  QString Text() const { return Text(0, Length()); }

  // Empties the document.
  void ClearLines();
  // Puts the text in after the last line and ends it with a line break; a
  // line break inside it (CR LF, LF or CR) starts a new line.
  void AppendLine(const QString& line);
  // Replaces everything by the set's lines, decoded as QString::fromUtf8
  // decodes them, save that a U+FEFF at the start stays a character. One
  // step of the undo history, which holds the earlier text and nothing
  // before it.
  void Load(const TSetText& text);
  // The same of a text that holds the lines, each followed by "\n". Throws
  // setconv::Error, and changes nothing, when the text passes kMaxLength.
  void LoadText(const QString& text);

  // Takes back the last edit, or the last load when no edit since it is
  // left, and does it again. The undo of a load keeps, in its place, the
  // loaded text for its redo, and an edit after it drops that; edits made
  // after the load and undone before it are not done again.
  void Undo();
  void Redo();
  bool IsUndoAvailable() const;
  bool IsRedoAvailable() const;

  // The lines as the set file writer reads them: each line's UTF-8 bytes,
  // exactly the characters the editor shows. It reads the document's text
  // once, when it is made; the document must not change while it lives.
  class TUtf8Lines : public setconv::LineSource {
   public:
    explicit TUtf8Lines(const TSetDocument& document);

    std::size_t Count() const override { return count_; }
    std::string_view Line(std::size_t index) const override;

   private:
    // Appends the text's UTF-8 to bytes_.
    void Append(QStringView text) const;

    const TSetDocument& document_;
    // The document's text at once, its blocks separated by U+2029: a copy
    // of it costs a tenth of asking the document for 700,000 blocks' texts.
    QString text_;
    std::vector<qsizetype> ends_;  // where each line ends in text_
    std::size_t count_;
    mutable QStringEncoder utf8_{QStringEncoder::Utf8};
    mutable std::string bytes_;
  };

  // What the editor's input needs.

  // Inserts text at the cursor: each "\n" starts a new line, a line longer
  // than kPieceLength goes in pieces, and the characters Qt would take as
  // breaks go in as stand-ins.
  void Insert(QTextCursor& cursor, const QString& text);
  // True when the text holds a character that Insert must put in itself
  // (a line break of any kind, or one that needs a stand-in).
  static bool NeedsOwnInsert(const QString& text);
  // True when replacing the positions from start to end by that many
  // characters keeps the document within kMaxLength.
  bool Fits(int start, int end, qsizetype inserted) const;
  // Moves the cursor over the pieces' edges that a Backspace or a Delete
  // would otherwise take, as if they were characters.
  void StepOverPieceEdges(QTextCursor& cursor, bool backwards) const;
  // The text between two positions, as Text reads it.
  QString TextBetween(int fromPosition, int toPosition) const;
  int PositionOf(qsizetype offset) const;
  qsizetype OffsetOf(int position) const;
  // Where the line that holds the offset starts and ends (before its line
  // break), in offsets.
  void LineBounds(qsizetype offset, qsizetype* start, qsizetype* end) const;

 private:
  class TLoadUndo;

  // What the block shows, with the stand-ins read back.
  static QString BlockText(const QTextBlock& block);
  // True when the block is a piece that continues the line of the block
  // before it.
  static bool ContinuesLine(const QTextBlock& block);
  // The line that begins with the block: its pieces' texts joined.
  static QString LineFrom(const QTextBlock& first);
  QTextBlock FirstBlockOfLine(std::size_t index) const;
  bool LastLineIsEmpty() const;
  // The number of pieces' edges between the two positions.
  qsizetype PieceEdges(int from, int to) const;

  // Puts in the text that insert makes in place of what the document
  // holds, as one step that an undo takes back.
  template <class InsertAll>
  void LoadWith(InsertAll&& insert);
  // The same as no step at all: the history starts afresh, and Qt frees
  // the text it kept for it.
  template <class InsertAll>
  void ResetWith(InsertAll&& insert);
  void UndoLoad();
  void RedoLoad();
  // Replaces everything by the UTF-8 text, recording no step: the undo of
  // a load runs it.
  void ReplaceAll(QByteArrayView utf8);

  QTextDocument* document_;
  TStandInHandler* standIns_;
  // The history's first step, while there is one.
  TLoadUndo* load_ = nullptr;
  // The loaded text, in UTF-8, after its load was undone.
  std::optional<QByteArray> unloaded_;
  // False while the document surely holds no piece: its lines are then its
  // blocks, one for one.
  bool pieces_ = false;
};
