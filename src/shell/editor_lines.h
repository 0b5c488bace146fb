#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringEncoder>

#include "setconv/set_file.h"
#include "setconv/set_text.h"

class TSetEditor;

// The editor text, in UTF-8, that set lines show as: each editor line that
// setconv::ForEachEditorLine makes of them, followed by "\n" (the rule that
// pellamar-convert follows too). Throws setconv::Error when the text would
// not fit the editor.
std::string EditorTextOf(const setconv::SetLines& lines);

// The editor's lines as the set file writer reads them: each line's UTF-8
// bytes, exactly the characters the editor shows. It reads the editor's
// text once, when it is made; the editor must not change while it lives.
class TEditorLines : public setconv::LineSource {
 public:
  explicit TEditorLines(const TSetEditor& editor);

  std::size_t Count() const override { return count_; }
  std::string_view Line(std::size_t index) const override;

 private:
  // Appends the text's UTF-8 to bytes_.
  void Append(QStringView text) const;

  const TSetEditor& editor_;
  // The document's text at once, its blocks separated by U+2029: a copy
  // of it costs a tenth of asking the document for 700,000 blocks' texts.
  QString text_;
  std::vector<qsizetype> ends_;  // where each line ends in text_
  std::size_t count_;
  mutable QStringEncoder utf8_{QStringEncoder::Utf8};
  mutable std::string bytes_;
};
