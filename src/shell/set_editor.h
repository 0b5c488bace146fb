#pragma once

#include <cstddef>
#include <vector>

#include <QPlainTextEdit>
#include <QString>

class QTextBlock;
class QTextCursor;
class TStandInHandler;

// The set editor: plain text, wrapped at its width, with a vertical scroll
// bar only. Typing or pasting that would take it over kMaxLength characters
// is refused, as the set editor always did.
//
// The commands see it as a list of lines, one per block of its document:
// what a block shows is what its line holds, character for character.
// Qt's document takes U+2029 and its frame markers U+FDD0 and U+FDD1 as
// block breaks wherever they are inserted, while a set line may hold them
// as any other character; the editor keeps each of them inside its line as
// a stand-in, an object character that shows the code and reads back as the
// character it stands for.
class TSetEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLength = 16'777'215;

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

  // Throws setconv::Error when an editor text of that many characters
  // would pass kMaxLength.
  static void CheckFits(qsizetype length);

  // What the block shows, with the stand-ins read back.
  static QString BlockText(const QTextBlock& block);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // True, after a beep, when replacing the selection by that many characters
  // would pass the limit.
  bool RefusesInsert(qsizetype inserted);
  // Inserts text at the cursor, its line breaks as block breaks and the
  // characters Qt would take as block breaks as stand-ins.
  void InsertExact(QTextCursor& cursor, const QString& text);
  // Turns the object characters that LoadText put at the breakers'
  // positions into their stand-ins.
  void MarkStandIns(const QString& text, const std::vector<qsizetype>& breakers);
  // The selection's text with its stand-ins read back, blocks separated by
  // "\n".
  QString SelectedText(const QTextCursor& selection) const;

  TStandInHandler* standIns_;
};
