#include "set_editor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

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

}  // namespace

TSetEditor::TSetEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A set line is often one long word: break it anywhere rather than let it
  // run out of sight.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUndoRedoEnabled(true);
}

qsizetype TSetEditor::Length() const {
  // characterCount() counts one more separator after the last line.
  return document()->characterCount() - 1;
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
  if (source != nullptr && RefusesInsert(source->text().size())) return;
  QPlainTextEdit::insertFromMimeData(source);
}
