// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setconv {

// The ordered set lines of a set text. All lines live in one byte buffer
// with their boundaries beside it: a set of 750,000 fields would otherwise
// cost 750,000 allocations.
class SetLines {
 public:
  SetLines() = default;

  std::size_t size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  std::string_view operator[](std::size_t index) const noexcept;

  void push_back(std::string_view line);
  void clear() noexcept;
  void reserve(std::size_t lines, std::size_t bytes);

  // The bytes of all lines together, back to back.
  std::string_view bytes() const noexcept { return bytes_; }

  friend bool operator==(const SetLines& a, const SetLines& b) noexcept {
    return a.bytes_ == b.bytes_ && a.ends_ == b.ends_;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;  // ends_[i] is where line i ends in bytes_
};

// The text without its leading and trailing bytes of value 32 or less.
std::string_view TrimBlanks(std::string_view text) noexcept;

// True exactly when the text begins with the twelve bytes "main_setting".
bool IsSetText(std::string_view text) noexcept;

// The set lines of a text that IsSetText accepted.
SetLines ParseSetText(std::string_view text);

// The same into lines, which is cleared first; its memory is reused, which
// spares a large paste the cost of fresh pages.
void ParseSetText(std::string_view text, SetLines& lines);

// Splits a set text into its set lines as the text arrives, in pieces of any
// size. It holds a field until its semicolon: the window needs the lines
// themselves; the converter, which needs only the file's bytes, streams
// with SetTextConverter instead and holds none. A semicolon ends a field;
// double quotes are dropped; a field that is still empty without them adds
// no line, any other becomes a line trimmed of its blanks. The field after
// the last semicolon is never a line.
class SetTextSplitter {
 public:
  // Calls onLine(std::string_view) for every field that ends in chunk. The
  // view is valid during the call only.
  template <class OnLine>
  void Feed(std::string_view chunk, OnLine&& onLine);

  // The text has ended: drops the field after the last semicolon.
  void Finish() noexcept { pending_.clear(); }

 private:
  void Keep(std::string_view part, bool quoted);
  std::string_view WithoutQuotes(std::string_view field);

  std::string pending_;   // quotes dropped: a field that a chunk ended inside
  std::string unquoted_;  // a field of this chunk with its quotes dropped
};

template <class OnLine>
void SetTextSplitter::Feed(std::string_view chunk, OnLine&& onLine) {
  // Most set texts hold no double quote at all; one scan of the chunk spares
  // every field a second search.
  const bool quoted = chunk.find('"') != std::string_view::npos;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = chunk.find(';', begin);
    if (end == std::string_view::npos) {
      Keep(chunk.substr(begin), quoted);
      return;
    }
    std::string_view field = chunk.substr(begin, end - begin);
    begin = end + 1;
    if (!pending_.empty()) {
      Keep(field, quoted);
      field = pending_;
    } else if (quoted) {
      field = WithoutQuotes(field);
    }
    if (!field.empty()) onLine(TrimBlanks(field));
    pending_.clear();
  }
}

namespace detail {

// Where the first CR or LF of text is, or npos. Lines are short and seldom
// hold a break, so a word-at-a-time test for bytes below 14 beats the call
// overhead of two memchr.
inline std::size_t FindLineBreak(std::string_view text) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word - kOnes * 14) & ~word & kHighs) != 0) break;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') return i;
  }
  return std::string_view::npos;
}

// The number of semicolons in text, an upper bound of its lines, counted
// eight bytes at a time: std::count is not vectorised at -O2 and took 40%
// of a parse.
std::size_t CountSemicolons(std::string_view text) noexcept;

}  // namespace detail

// Calls onLine(std::string_view) for each line that the editor shows a set
// line as: a line break inside it (CR LF, a lone LF or a lone CR) starts a
// new editor line there.
template <class OnLine>
void ForEachEditorLine(std::string_view line, OnLine&& onLine) {
  for (std::size_t at = detail::FindLineBreak(line); at != std::string_view::npos;
       at = detail::FindLineBreak(line)) {
    onLine(line.substr(0, at));
    const bool crlf = line[at] == '\r' && line.substr(at + 1).starts_with('\n');
    line.remove_prefix(at + (crlf ? 2 : 1));
  }
  onLine(line);
}

}  // namespace setconv
