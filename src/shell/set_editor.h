#pragma once

#include <QPlainTextEdit>

// The set editor: plain text, wrapped at its width, with a vertical scroll
// bar only. Typing or pasting that would take it over kMaxLength characters
// is refused, as the set editor always did.
class TSetEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLength = 16'777'215;

  explicit TSetEditor(QWidget* parent);

  // The characters the editor holds, a line break counting one.
  qsizetype Length() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // True, after a beep, when replacing the selection by that many characters
  // would pass the limit.
  bool RefusesInsert(qsizetype inserted);
};
