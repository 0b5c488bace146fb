// SPDX-License-Identifier: GPL-3.0-or-later

// Holds IsSetText and ParseSetText to the rules every set line keeps and to
// the naive splitter of reference.h.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "chunks.h"
#include "property.h"
#include "reference.h"
#include "setconv/set_text.h"

namespace {

using pellamar::fuzz::IsBlankByte;
using pellamar::fuzz::kMarker;
using pellamar::fuzz::Require;

void CheckAcceptance(std::string_view text) {
  const bool direct = text.size() >= 12 && std::memcmp(text.data(), "main_setting", 12) == 0;
  Require(setconv::IsSetText(text) == direct,
          "IsSetText agrees with a direct comparison of the first 12 bytes");
}

void CheckEachLine(std::string_view line) {
  Require(line.find_first_of(";\"") == std::string_view::npos,
          "no line holds a semicolon or a double quote");
  Require(line.empty() || (!IsBlankByte(line.front()) && !IsBlankByte(line.back())),
          "no line begins or ends with a byte of 32 or less");
}

void CheckLines(std::string_view text, const setconv::SetLines& lines) {
  const auto semicolons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ';'));
  Require(lines.size() <= semicolons, "there are at most as many lines as semicolons");

  const auto expected = pellamar::fuzz::ReferenceSetLines(text);
  Require(lines.size() == expected.size(), "as many lines as the reference splitter makes");
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CheckEachLine(lines[i]);
    Require(lines[i] == expected[i], "each line equals the reference's");
    joined += lines[i];
  }
  Require(lines.bytes() == joined, "bytes() holds the lines back to back");
  Require(lines.empty() || lines[0].starts_with(kMarker), "the first line is the marker's field");
}

// The count goes a word and a block of 255 words at a time; the input laid
// end to end past a few blocks reaches every way a block can end, and a run
// of semicolons fills every byte of every word. Unlike the splitter, the
// count takes any text, so it gets the raw input.
void CheckSemicolonCount(std::string_view text) {
  if (text.empty()) return;
  const auto once = static_cast<std::size_t>(std::count(text.begin(), text.end(), ';'));
  Require(setconv::detail::CountSemicolons(text) == once,
          "the word-at-a-time count of semicolons is right");
  std::string repeated;
  std::size_t copies = 0;
  for (; repeated.size() < 3 * 255 * 8; ++copies) repeated += text;
  Require(setconv::detail::CountSemicolons(repeated) == copies * once,
          "the word-at-a-time count is right over several blocks");
}

// The streaming splitter must not depend on where the pieces of a text
// end, however small they are.
void CheckInPieces(std::string_view text, const setconv::SetLines& whole, std::size_t pieceLimit) {
  setconv::SetLines lines;
  setconv::SetTextSplitter splitter;
  pellamar::fuzz::ForEachPiece(text, pieceLimit, [&](std::string_view piece) {
    splitter.Feed(piece, [&](std::string_view line) { lines.push_back(line); });
  });
  splitter.Finish();
  Require(lines == whole, "fed in pieces, the splitter gives the same lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckAcceptance(input);
  CheckSemicolonCount(input);

  // Most random inputs are refused, and ParseSetText is only ever given an
  // accepted text; putting the marker in front of a refused one lets every
  // input reach the splitter.
  const std::string text =
      setconv::IsSetText(input) ? std::string(input) : std::string(kMarker) + std::string(input);
  const setconv::SetLines lines = setconv::ParseSetText(text);
  CheckLines(text, lines);
  CheckInPieces(text, lines, 1);
  CheckInPieces(text, lines, 17);
  return 0;
}
