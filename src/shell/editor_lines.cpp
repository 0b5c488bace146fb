#include "editor_lines.h"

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

TEditorLines::TEditorLines(const TSetEditor& editor) : editor_(editor) {}

std::size_t TEditorLines::Count() const { return editor_.LineCount(); }

QTextBlock TEditorLines::BlockAt(std::size_t index) const {
  if (last_.isValid() && index == lastIndex_ + 1) {
    last_ = last_.next();
  } else if (!last_.isValid() || index != lastIndex_) {
    last_ = editor_.document()->findBlockByNumber(int(index));
  }
  lastIndex_ = index;
  return last_;
}

std::string_view TEditorLines::Line(std::size_t index) const {
  const QString text = TSetEditor::BlockText(BlockAt(index));
  bytes_.resize(std::size_t(utf8_.requiredSpace(text.size())));
  utf8_.resetState();
  const char* end = utf8_.appendToBuffer(bytes_.data(), text);
  return std::string_view(bytes_.data(), std::size_t(end - bytes_.data()));
}
