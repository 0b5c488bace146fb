#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include <QPlainTextEdit>
#include <QString>

class QTextBlock;
class QTextCursor;
class TStandInHandler;

// The set editor: plain text, wrapped at its width, with a vertical scroll
// bar only. Typing or pasting that would take it over kMaxLength characters
// is refused, as the set editor always did.
//
// The commands see it as a list of lines, each one block of its document
// or, when longer than kPieceLength, a run of pieces: what a line shows is
// what it holds, character for character.
// Qt's document takes U+2029 and its frame markers U+FDD0 and U+FDD1 as
// block breaks wherever they are inserted, while a set line may hold them
// as any other character; the editor keeps each of them inside its line as
// a stand-in, an object character that shows the code and reads back as the
// character it stands for.
// Qt lays out a block whole, every time it changes or the width does, and
// a run without blanks in time that grows with the square of its length: a
// line of 4 MiB would hold the window for minutes, and at every key typed
// into it. A long line therefore goes into the document in pieces of
// kPieceLength characters, each a block that continues the line of the
// block before it; the lines, their count, their length and a copy know
// nothing of the pieces' edges.
class TSetEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLength = 16'777'215;
  // Such a piece lays out in about a millisecond.
  static constexpr qsizetype kPieceLength = 8192;
  // LoadUtf8Text decodes about this many bytes at a time: the whole of a
  // large text in UTF-16, beside the document's own copy, would be most of
  // a paste's peak memory.
  static constexpr std::size_t kDecodeRunBytes = std::size_t{1} << 20;

  explicit TSetEditor(QWidget* parent);
  ~TSetEditor() override;

  // The characters the editor holds, a line break counting one.
  qsizetype Length() const;

  // The number of lines, not counting an empty last line: 0 when empty.
  std::size_t LineCount() const;
  // Line index without its line break; the empty text from LineCount() on.
  QString LineText(std::size_t index) const;
  // Empties the editor.
  void ClearLines();
  // Puts the text in after the last line and ends it with a line break; a
  // line break inside it (CR LF, LF or CR) starts a new editor line.
  void AppendLine(const QString& line);
  // All lines at once, as ClearLines and an AppendLine of each line of the
  // text would leave the editor: text holds the lines, each followed by
  // "\n". The cursor goes to the start, and the undo history starts afresh.
  // Throws setconv::Error, and changes nothing, when the text passes
  // kMaxLength.
  void LoadText(const QString& text);
  // LoadText of the UTF-8 text, decoded as QString::fromUtf8 decodes it,
  // save that a U+FEFF at its start stays a character.
  void LoadUtf8Text(std::string_view utf8);

  // Throws setconv::Error when an editor text of that many characters
  // would pass kMaxLength.
  static void CheckFits(qsizetype length);
  // The characters the UTF-8 text takes in the editor.
  static qsizetype LengthOfUtf8(std::string_view utf8);

  // What the block shows, with the stand-ins read back.
  static QString BlockText(const QTextBlock& block);
  // True when the block is a piece that continues the line of the block
  // before it.
  static bool ContinuesLine(const QTextBlock& block);
  // The line that begins with the block: its pieces' texts joined.
  static QString LineFrom(const QTextBlock& first);
  // False while the document surely holds no piece: its lines are then its
  // blocks, one for one.
  bool HasPieces() const { return pieces_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // True, after a beep, when replacing the selection by that many characters
  // would pass the limit.
  bool RefusesInsert(qsizetype inserted);
  // Empties the document and its undo history and lets insert fill it, as
  // no edit to undo.
  void LoadWith(const std::function<void(QTextCursor&)>& insert);
  // Inserts text at the cursor: each "\n" starts a new line, a line longer
  // than kPieceLength goes in pieces, and the characters Qt would take as
  // block breaks go in as stand-ins.
  void InsertExact(QTextCursor& cursor, const QString& text);
  // Replaces the selection by the text, as one edit, and shows the cursor.
  void InsertAtCursor(const QString& text);
  // The number of pieces' edges between the two document positions.
  qsizetype PieceEdges(int from, int to) const;
  QTextBlock FirstBlockOfLine(std::size_t index) const;
  bool LastLineIsEmpty() const;
  // Moves the cursor over the pieces' edges that a Backspace or a Delete
  // would otherwise take, as if they were characters.
  void StepOverPieceEdges(bool backwards);
  // The selection's text with its stand-ins read back, lines separated by
  // "\n".
  QString SelectedText(const QTextCursor& selection) const;

  TStandInHandler* standIns_;
  bool pieces_ = false;
};
