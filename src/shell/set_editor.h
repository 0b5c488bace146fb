// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

#include <QPlainTextEdit>
#include <QString>

#include "set_document.h"

// The set editor: the widget that shows a TSetDocument, plain text wrapped
// at its width, with a vertical scroll bar only, and takes the user's
// input into it. Typing or pasting that would take it over kMaxLength
// characters is refused, as the set editor always did. Return and
// Shift+Return start a new line; Ctrl+Z takes back a paste of a set too,
// and Ctrl+Shift+Z and Ctrl+Y redo.
class TSetEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLength = TSetDocument::kMaxLength;

  explicit TSetEditor(QWidget* parent);
  ~TSetEditor() override;

  TSetDocument& Document() { return *setDocument_; }
  const TSetDocument& Document() const { return *setDocument_; }

  // TSetDocument::Load and LoadText, then the text shows from its top with
  // the cursor at its start.
  void Load(const TSetText& text);
  void LoadText(const QString& text);

  // The document's, for the window's callers.
  qsizetype Length() const { return setDocument_->Length(); }
  std::size_t LineCount() const { return setDocument_->LineCount(); }
  QString LineText(std::size_t index) const { return setDocument_->LineText(index); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // True, after a beep, when replacing the selection by that many characters
  // would pass the limit.
  bool RefusesInsert(qsizetype inserted);
  // Replaces the selection by the text, as one edit, and shows the cursor.
  void InsertAtCursor(const QString& text);
  void ShowFromTop();
  // Undo (back) or redo of the document's, the cursor kept in sight.
  void Step(bool back);

  TSetDocument* setDocument_;
};
