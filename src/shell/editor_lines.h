#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>
#include <QStringEncoder>
#include <QTextBlock>

#include "setconv/set_file.h"
#include "setconv/set_text.h"

class TSetEditor;

// The editor text that set lines show as: each editor line that
// setconv::ForEachEditorLine makes of them, followed by "\n" (the rule that
// pellamar-convert follows too). Throws setconv::Error when the text would
// not fit the editor.
QString EditorTextOf(const setconv::SetLines& lines);

// The editor's lines as the set file writer reads them: each line's UTF-8
// bytes, exactly the characters the editor shows. The editor must not
// change while the lines are read.
class TEditorLines : public setconv::LineSource {
 public:
  explicit TEditorLines(const TSetEditor& editor);

  std::size_t Count() const override;
  std::string_view Line(std::size_t index) const override;

 private:
  QTextBlock BlockAt(std::size_t index) const;

  const TSetEditor& editor_;
  // A writer reads the lines in order: each one is the block after the
  // one before, which spares a search of the document per line.
  mutable QTextBlock last_;
  mutable std::size_t lastIndex_ = 0;
  mutable QStringEncoder utf8_{QStringEncoder::Utf8};
  mutable std::string bytes_;
};
