// SPDX-License-Identifier: GPL-3.0-or-later

#include "set_editor.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

#include "set_editor_accessible.h"

namespace {

bool IsReturnKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The characters a key press would put in: QPlainTextEdit inserts Return
// and Enter as a line break and any other printable text or a tab as it is,
// but not the text of a Ctrl or Ctrl+Shift key (Ctrl+Z carries a "z").
qsizetype InsertedByKey(const QKeyEvent& event) {
  if (IsReturnKey(event)) return 1;
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  if (text.front().category() == QChar::Other_Format) return text.size();
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
    return 0;
  }
  if (!text.front().isPrint() && text.front() != u'\t') return 0;
  return text.size();
}

// Return and Shift+Return: Qt's own Shift+Return would put in U+2028, which
// shows as a line break while the file gets one line that holds it.
bool StartsNewLine(const QKeyEvent& event) {
  return event.matches(QKeySequence::InsertParagraphSeparator) ||
         event.matches(QKeySequence::InsertLineSeparator);
}

// Both, whatever the desktop's key scheme offers.
bool IsRedo(const QKeyEvent& event) {
  const QKeyCombination keys = event.keyCombination();
  return event.matches(QKeySequence::Redo) ||
         keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
         keys == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

TSetEditor::TSetEditor(QWidget* parent)
    : QPlainTextEdit(parent), setDocument_(new TSetDocument(this)) {
  InstallSetEditorAccessibility();
  setDocument(setDocument_->TextDocument());
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A set line is often one long word: break it anywhere rather than let it
  // run out of sight.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there: a scroll bar that comes and goes changes the text's width,
  // and Qt then gives every block a layout of its own, some 330 bytes each.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUndoRedoEnabled(true);
  setAccessibleName(QStringLiteral("Строки сета"));
}

TSetEditor::~TSetEditor() {
  // The document goes before the widget that shows it.
  setDocument(nullptr);
}

void TSetEditor::Load(const TSetText& text) {
  setDocument_->Load(text);
  ShowFromTop();
}

void TSetEditor::LoadText(const QString& text) {
  setDocument_->LoadText(text);
  ShowFromTop();
}

void TSetEditor::ShowFromTop() {
  setTextCursor(QTextCursor(document()));
  ensureCursorVisible();
}

void TSetEditor::InsertAtCursor(const QString& text) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  setDocument_->Insert(cursor, text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

bool TSetEditor::RefusesInsert(qsizetype inserted) {
  const QTextCursor cursor = textCursor();
  if (setDocument_->Fits(cursor.selectionStart(), cursor.selectionEnd(), inserted)) return false;
  QApplication::beep();
  return true;
}

void TSetEditor::keyPressEvent(QKeyEvent* event) {
  const bool undoKey = event->matches(QKeySequence::Undo);
  if ((undoKey || IsRedo(*event)) && !isReadOnly()) {
    Step(undoKey);
    event->accept();
    return;
  }
  const qsizetype inserted = InsertedByKey(*event);
  if (inserted > 0 && !isReadOnly()) {
    if (RefusesInsert(inserted)) {
      event->accept();
      return;
    }
    // Qt would start a line inside a piece as a piece, and take the
    // characters that need stand-ins for breaks.
    const bool newLine = StartsNewLine(*event);
    if (newLine || (!IsReturnKey(*event) && TSetDocument::NeedsOwnInsert(event->text()))) {
      InsertAtCursor(newLine ? QStringLiteral("\n") : event->text());
      event->accept();
      return;
    }
  }
  if (!isReadOnly()) {
    const bool backspace =
        event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (backspace || event->matches(QKeySequence::Delete)) {
      QTextCursor cursor = textCursor();
      setDocument_->StepOverPieceEdges(cursor, backspace);
      if (cursor.position() != textCursor().position()) setTextCursor(cursor);
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TSetEditor::Step(bool back) {
  if (back) {
    setDocument_->Undo();
  } else {
    setDocument_->Redo();
  }
  ensureCursorVisible();
}

void TSetEditor::contextMenuEvent(QContextMenuEvent* event) {
  // Qt's Undo and Redo of the menu would leave a load's undo to the
  // document's own history.
  const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  for (QAction* action : menu->actions()) {
    const bool undoAction = action->objectName() == u"edit-undo";
    if (!undoAction && action->objectName() != u"edit-redo") continue;
    action->disconnect();
    action->setEnabled(!isReadOnly() && (undoAction ? setDocument_->IsUndoAvailable()
                                                    : setDocument_->IsRedoAvailable()));
    connect(action, &QAction::triggered, this, [this, undoAction] { Step(undoAction); });
  }
  menu->exec(event->globalPos());
}

void TSetEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString committed = event->commitString();
  if (!committed.isEmpty() && RefusesInsert(committed.size())) {
    event->accept();
    return;
  }
  if (TSetDocument::NeedsOwnInsert(committed) && event->preeditString().isEmpty() &&
      !isReadOnly()) {
    InsertAtCursor(committed);
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void TSetEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || isReadOnly()) return;
  QString text = source->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.isEmpty() || RefusesInsert(text.size())) return;
  InsertAtCursor(text);
}

QMimeData* TSetEditor::createMimeDataFromSelection() const {
  // Qt's own copy goes through toPlainText's conversions and would copy a
  // stand-in as the object character.
  auto* data = new QMimeData;
  const QTextCursor selection = textCursor();
  data->setText(setDocument_->TextBetween(selection.selectionStart(), selection.selectionEnd()));
  return data;
}
