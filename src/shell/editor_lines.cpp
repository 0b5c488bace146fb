#include "editor_lines.h"

#include <QTextBlock>
#include <QTextDocument>

#include "set_editor.h"

std::string EditorTextOf(const setconv::SetLines& lines) {
  std::string utf8;
  utf8.reserve(lines.bytes().size() + lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setconv::ForEachEditorLine(lines[i], [&utf8](std::string_view line) {
      utf8.append(line);
      utf8.push_back('\n');
    });
  }
  TSetEditor::CheckFits(TSetEditor::LengthOfUtf8(utf8));
  return utf8;
}

TEditorLines::TEditorLines(const TSetEditor& editor)
    : editor_(editor),
      text_(editor.document()->toRawText()),
      count_(editor.LineCount()) {
  ends_.reserve(count_);
  if (editor.HasPieces()) {
    // A piece's edge ends no line.
    qsizetype end = -1;
    for (QTextBlock block = editor.document()->begin();
         block.isValid() && ends_.size() < count_; block = block.next()) {
      end += block.length();
      if (!TSetEditor::ContinuesLine(block.next())) ends_.push_back(end);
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

std::string_view TEditorLines::Line(std::size_t index) const {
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
    QTextBlock block = editor_.document()->findBlock(int(start));
    do {
      Append(TSetEditor::BlockText(block));
      block = block.next();
    } while (TSetEditor::ContinuesLine(block));
  } else {
    Append(line);
  }
  return bytes_;
}

void TEditorLines::Append(QStringView text) const {
  const std::size_t used = bytes_.size();
  bytes_.resize(used + std::size_t(utf8_.requiredSpace(text.size())));
  const char* end = utf8_.appendToBuffer(bytes_.data() + used, text);
  bytes_.resize(std::size_t(end - bytes_.data()));
}
