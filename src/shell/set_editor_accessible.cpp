// SPDX-License-Identifier: GPL-3.0-or-later
#include "set_editor_accessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextCursor>

#include "set_editor.h"

namespace {

// An editable, multi-line text whose offsets are the document's (see
// TSetDocument): lines separated by "\n", each stand-in one character.
class TSetEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
 public:
  // The editor is held only as the accessible widget, and every later call reaches it and its
  // document again through widget(), so no text, cursor or offset is cached between calls.
  explicit TSetEditorAccessible(TSetEditor* editor)
      : QAccessibleWidget(editor, QAccessible::EditableText) {}

  // Hands out the two text interfaces this object implements itself, so a screen reader that asks
  // for either gets the overrides below; any other type goes to the widget's own.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  // Read at each query, so editable and readOnly are always opposite and follow the editor's
  // current read-only setting.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Editor().isReadOnly();
    state.readOnly = Editor().isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  // The value is the document's text, in the same offsets the text interface below uses.
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Document().Text();
    return QAccessibleWidget::text(kind);
  }

  // QAccessibleTextInterface

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // Only one selection exists, index 0; for any other index, or with no selection, both offsets
    // stay 0.
    const QTextCursor cursor = Editor().textCursor();
    if (index != 0 || !cursor.hasSelection()) return;
    *start = Offset(cursor.selectionStart());
    *end = Offset(cursor.selectionEnd());
  }
  int selectionCount() const override { return Editor().textCursor().hasSelection() ? 1 : 0; }
  // With a single selection, adding one replaces the current selection.
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  // Drops the anchor but keeps the cursor where it is.
  void removeSelection(int index) override {
    if (index != 0) return;
    QTextCursor cursor = Editor().textCursor();
    cursor.clearSelection();
    Editor().setTextCursor(cursor);
  }
  // CursorAt anchors at start and moves to end, so a start greater than end gives a backward
  // selection.
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    Editor().setTextCursor(CursorAt(start, end));
  }
  int cursorPosition() const override { return Offset(Editor().textCursor().position()); }
  void setCursorPosition(int offset) override { Editor().setTextCursor(CursorAt(offset, offset)); }

  QString text(int start, int end) const override { return Document().Text(start, end); }
  int characterCount() const override { return int(Document().Length()); }

  // Lines are read from the document itself: Qt's way reads the whole text
  // for each of them. A line ends after its line break, as Qt's do.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    // Only lines are handled here; other boundaries go to Qt's default.
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }
    return LineAt(offset, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
    }
    // Finds the line holding the offset, then the line that ends just before it: in "ab\ncd" an
    // offset of 4 lies in 3..5, so the line holding offset 2, its break, is returned.
    LineAt(offset, start, end);
    // The first line has no line before it.
    if (*start <= 0) return NoLine(start, end);
    return LineAt(*start - 1, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    if (type != QAccessible::LineBoundary) {
      return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
    }
    // The next line starts where the current one ends; at the text's end only an empty line after
    // a final break can follow, and LineAt accepts an offset equal to the length for it.
    LineAt(offset, start, end);
    if (*end >= characterCount() && !EndsWithBreak(*end)) return NoLine(start, end);
    return LineAt(*end, start, end);
  }

  // cursorRect gives a caret-thin rectangle, so it is widened to the font's average character
  // width and mapped from viewport to global coordinates.
  QRect characterRect(int offset) const override {
    QRect rect = Editor().cursorRect(CursorAt(offset, offset));
    rect.setWidth(Editor().fontMetrics().averageCharWidth());
    return QRect(Editor().viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  // The global point is mapped into the viewport, then to the nearest cursor position, then to a
  // document offset.
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Editor().viewport()->mapFromGlobal(point);
    return Offset(Editor().cursorForPosition(local).position());
  }
  // Selects the range as it scrolls it into view.
  void scrollToSubstring(int start, int end) override {
    Editor().setTextCursor(CursorAt(start, end));
    Editor().ensureCursorVisible();
  }
  // No attributes: the whole text is reported as one run.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

  // QAccessibleEditableTextInterface

  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  // Does nothing, without a beep, when the editor is read-only or the result would pass the length
  // limit. The edit block makes it one undo step. The cursor is a new one, so the editor's own
  // cursor does not move.
  void replaceText(int start, int end, const QString& text) override {
    if (Editor().isReadOnly()) return;
    QTextCursor cursor = CursorAt(start, end);
    if (!Document().Fits(cursor.selectionStart(), cursor.selectionEnd(), text.size())) return;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Editor().Document().Insert(cursor, text);
    cursor.endEditBlock();
  }

 private:
  // The factory builds this interface only for a TSetEditor, so the cast holds.
  TSetEditor& Editor() const { return *static_cast<TSetEditor*>(widget()); }
  const TSetDocument& Document() const { return Editor().Document(); }
  int Offset(int position) const { return int(Document().OffsetOf(position)); }

  QTextCursor CursorAt(int start, int end) const {
    QTextCursor cursor(Editor().document());
    cursor.setPosition(Document().PositionOf(start));
    cursor.setPosition(Document().PositionOf(end), QTextCursor::KeepAnchor);
    return cursor;
  }

  // True when the character just before end is a line break.
  bool EndsWithBreak(int end) const { return end > 0 && Document().Text(end - 1, end) == u"\n"; }

  // An offset equal to the length is accepted, for the end of the text; an empty document has no
  // line. The break is counted only when the line is not the last: in "ab\ncd", with LineBounds
  // giving 0..2 for offset 1, the result is 0..3.
  QString LineAt(int offset, int* start, int* end) const {
    const int count = characterCount();
    if (offset < 0 || offset > count || count == 0) return NoLine(start, end);
    qsizetype lineStart = 0;
    qsizetype lineEnd = 0;
    Document().LineBounds(offset, &lineStart, &lineEnd);
    if (lineEnd < count) ++lineEnd;  // its line break
    *start = int(lineStart);
    *end = int(lineEnd);
    return Document().Text(lineStart, lineEnd);
  }

  // Start and end of -1 tell Qt there is no such line.
  static QString NoLine(int* start, int* end) {
    *start = *end = -1;
    return QString();
  }
};

// Qt asks with each object's class name; for any other class this returns null and Qt's own
// interface applies.
QAccessibleInterface* SetEditorAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("TSetEditor") || object == nullptr || !object->isWidgetType()) {
    return nullptr;
  }
  return new TSetEditorAccessible(static_cast<TSetEditor*>(object));
}

}  // namespace

// The static local runs its initializer once, so each editor's constructor can call this and only
// the first installs the factory.
void InstallSetEditorAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(SetEditorAccessible);
    return true;
  }();
  (void)installed;
}
