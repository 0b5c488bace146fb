// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "setconv/set_file.h"
#include "setconv/set_text.h"

namespace setconv {

// Turns a set text, fed in pieces of any size, into the bytes of the set
// file that the desktop program writes for it when the user changes nothing
// in the editor: each set line shows as its editor lines, and each
// non-blank one is written followed by CR LF. The same bytes for every
// UTF-8 text: this keeps every byte as it comes, while the window decodes
// the clipboard as UTF-8 and writes an invalid sequence as U+FFFD. Whether
// the text is a set text at all is the caller's test (IsSetText).
//
// It holds no field in memory: a field's bytes go out as they come, as
// tentative bytes, and are taken back where they turn out to be trailing
// blanks or the dropped field after the last semicolon. So the memory stays
// the same for a field of any length. Out is anything with
// Write(std::string_view), Position(), Hold(), Rewind(position) and
// Settle(), as FdOutput and SetFileWriter have them.
//
// Within a field (quotes dropped, trimmed), the bytes of value 32 or less
// between two others form a run that is written as: what comes before its
// first line break, then CR LF, then what comes after its last one; the
// lines between are blank and left out. Everything else goes out as it is.
template <class Out>
class SetTextConverter {
 public:
  explicit SetTextConverter(Out& out) : out_(out) {
    out_.Hold();
    fieldStart_ = out_.Position();
  }

  void Feed(std::string_view chunk) {
    // Most set texts hold no double quote at all; one scan of the chunk
    // spares every field a second search.
    const bool quoted = chunk.find('"') != std::string_view::npos;
    for (;;) {
      const std::size_t end = chunk.find(';');
      if (end == std::string_view::npos) {
        FeedField(chunk, quoted);
        return;
      }
      FeedField(chunk.substr(0, end), quoted);
      EndField();
      chunk.remove_prefix(end + 1);
    }
  }

  // The text has ended: the field after the last semicolon is taken back.
  void Finish() {
    out_.Rewind(fieldStart_);
    started_ = false;
    sawBreak_ = false;
  }

 private:
  static bool IsBlank(char c) noexcept { return static_cast<unsigned char>(c) <= 32; }

  void FeedField(std::string_view part, bool quoted) {
    if (quoted) {
      for (std::size_t quote; (quote = part.find('"')) != std::string_view::npos;) {
        FeedUnquoted(part.substr(0, quote));
        part.remove_prefix(quote + 1);
      }
    }
    FeedUnquoted(part);
  }

  void FeedUnquoted(std::string_view part) {
    const auto first = std::find_if_not(part.begin(), part.end(), IsBlank);
    if (first == part.end()) {
      if (started_) FeedBlanks(part);  // the field's leading blanks are trimmed
      return;
    }
    const auto begin = static_cast<std::size_t>(first - part.begin());
    if (started_) FeedBlanks(part.substr(0, begin));
    started_ = true;
    std::size_t end = part.size();
    while (IsBlank(part[end - 1])) --end;
    WriteContent(part.substr(begin, end - begin));
    blanksStart_ = out_.Position();
    FeedBlanks(part.substr(end));
  }

  // Bytes from a non-blank one to a non-blank one: the run of blanks before
  // them is inside the field after all, and so is every line between.
  void WriteContent(std::string_view content) {
    sawBreak_ = false;
    bool first = true;
    ForEachEditorLine(content, [this, &first](std::string_view line) {
      if (first) {
        out_.Write(line);
        first = false;
      } else if (!IsBlankLine(line)) {
        out_.Write("\r\n");
        out_.Write(line);
      }
    });
  }

  // More of a run of blanks that may yet turn out to end the field.
  void FeedBlanks(std::string_view blanks) {
    if (blanks.empty()) return;
    const std::size_t firstBreak = detail::FindLineBreak(blanks);
    if (firstBreak == std::string_view::npos) {
      out_.Write(blanks);
      return;
    }
    if (sawBreak_) {
      out_.Rewind(afterBreak_);  // what followed the last break was a blank line
    } else {
      out_.Write(blanks.substr(0, firstBreak));
      out_.Write("\r\n");
      sawBreak_ = true;
      afterBreak_ = out_.Position();
    }
    out_.Write(blanks.substr(blanks.find_last_of("\r\n") + 1));
  }

  void EndField() {
    if (started_) {
      out_.Rewind(blanksStart_);  // the field's trailing blanks are trimmed
      out_.Write("\r\n");
      out_.Settle();
      fieldStart_ = out_.Position();
    }
    started_ = false;
    sawBreak_ = false;
  }

  Out& out_;
  std::uint64_t fieldStart_ = 0;   // where the field being fed began
  bool started_ = false;           // a non-blank byte of the field came
  std::uint64_t blanksStart_ = 0;  // where the run of blanks after it began
  bool sawBreak_ = false;          // the run holds a line break
  std::uint64_t afterBreak_ = 0;   // where the CR LF for that break ended
};

// The set file's bytes for a whole text in memory: false, and file left
// empty, when IsSetText refuses the text.
bool ConvertSetText(std::string_view text, std::string& file);

// A converter's Out in memory.
struct StringOutput {
  std::string& bytes;
  void Write(std::string_view more) { bytes.append(more); }
  std::uint64_t Position() const noexcept { return bytes.size(); }
  void Hold() noexcept {}
  void Rewind(std::uint64_t position) { bytes.resize(static_cast<std::size_t>(position)); }
  void Settle() noexcept {}
};

}  // namespace setconv
