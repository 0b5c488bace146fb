#pragma once

#include <string>
#include <string_view>

#include "setconv/set_file.h"
#include "setconv/set_text.h"

namespace setconv {

// Turns a set text, fed in pieces of any size, into the bytes of the set
// file that the desktop program writes for it when the user changes nothing
// in the editor: each set line shows as its editor lines, and each
// non-blank one is written followed by CR LF. Out is anything with
// Write(std::string_view), such as FdOutput or SetFileWriter. Whether the
// text is a set text at all is the caller's test (IsSetText).
template <class Out>
class SetTextConverter {
 public:
  explicit SetTextConverter(Out& out) : out_(out) {}

  void Feed(std::string_view chunk) {
    splitter_.Feed(chunk, [this](std::string_view line) { WriteSetLine(line); });
  }
  // The text has ended.
  void Finish() noexcept { splitter_.Finish(); }

 private:
  void WriteSetLine(std::string_view line) {
    ForEachEditorLine(line, [this](std::string_view editorLine) {
      if (IsBlankLine(editorLine)) return;
      out_.Write(editorLine);
      out_.Write("\r\n");
    });
  }

  Out& out_;
  SetTextSplitter splitter_;
};

// The set file's bytes for a whole text in memory: false, and file left
// empty, when IsSetText refuses the text.
bool ConvertSetText(std::string_view text, std::string& file);

}  // namespace setconv
