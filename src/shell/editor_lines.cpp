#include "editor_lines.h"

#include <QTextBlock>
#include <QTextDocument>

#include "set_editor.h"

namespace {

// The UTF-16 code units of valid UTF-8 bytes: one for every byte that
// begins a character, two for a character beyond U+FFFF.
qsizetype Utf16Length(std::string_view utf8) {
  qsizetype units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

}  // namespace

QString EditorTextOf(const setconv::SetLines& lines) {
  std::string utf8;
  utf8.reserve(lines.bytes().size() + lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setconv::ForEachEditorLine(lines[i], [&utf8](std::string_view line) {
      utf8.append(line);
      utf8.push_back('\n');
    });
  }
  // Measured before the conversion, so that a set far too large is
  // refused before it costs twice its size again.
  TSetEditor::CheckFits(Utf16Length(utf8));
  QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  TSetEditor::CheckFits(text.size());
  return text;
}

TEditorLines::TEditorLines(const TSetEditor& editor)
    : editor_(editor),
      text_(editor.document()->toRawText()),
      count_(editor.LineCount()) {
  ends_.reserve(count_);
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
  QStringView line = QStringView(text_).mid(start, ends_[index] - start);
  // A stand-in reads back as the character it stands for.
  QString withStandIns;
  if (line.contains(QChar::ObjectReplacementCharacter)) {
    withStandIns = TSetEditor::BlockText(
        editor_.document()->findBlockByNumber(int(index)));
    line = withStandIns;
  }
  bytes_.resize(std::size_t(utf8_.requiredSpace(line.size())));
  utf8_.resetState();
  const char* end = utf8_.appendToBuffer(bytes_.data(), line);
  return std::string_view(bytes_.data(), std::size_t(end - bytes_.data()));
}
