// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_text.h"

#include <algorithm>

namespace setconv {
namespace {

constexpr std::string_view kMarker = "main_setting";

bool IsBlank(char c) noexcept { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string_view SetLines::operator[](std::size_t index) const noexcept {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

void SetLines::push_back(std::string_view line) {
  bytes_.append(line);
  ends_.push_back(bytes_.size());
}

void SetLines::clear() noexcept {
  bytes_.clear();
  ends_.clear();
}

void SetLines::reserve(std::size_t lines, std::size_t bytes) {
  ends_.reserve(lines);
  bytes_.reserve(bytes);
}

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsSetText(std::string_view text) noexcept { return text.starts_with(kMarker); }

std::size_t detail::CountSemicolons(std::string_view text) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7fu;
  constexpr std::uint64_t kEvenBytes = 0x00ff00ff00ff00ffu;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + 8 <= text.size()) {
    // Byte-wise sums of at most 255 words fit their bytes.
    std::uint64_t sums = 0;
    for (int words = 0; words < 255 && i + 8 <= text.size(); ++words, i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t x = word ^ (kOnes * ';');  // a zero byte where ';' was
      // The high bit of each byte is set exactly where x's byte is not zero.
      const std::uint64_t nonzero = (((x & kLows) + kLows) | x) & ~kLows;
      sums += (~nonzero & ~kLows) >> 7;
    }
    // Pairs of bytes into four 16-bit sums, then those added up.
    const std::uint64_t pairs = (sums & kEvenBytes) + ((sums >> 8) & kEvenBytes);
    count += (pairs * 0x0001000100010001u) >> 48;
  }
  for (; i < text.size(); ++i) count += text[i] == ';';
  return count;
}

SetLines ParseSetText(std::string_view text) {
  SetLines lines;
  ParseSetText(text, lines);
  return lines;
}

void ParseSetText(std::string_view text, SetLines& lines) {
  // The text's trailing blanks are not trimmed first: they can only belong
  // to the field after the last semicolon, which is dropped anyway.
  lines.clear();
  lines.reserve(detail::CountSemicolons(text), text.size());
  SetTextSplitter splitter;
  splitter.Feed(text, [&lines](std::string_view line) { lines.push_back(line); });
  splitter.Finish();
}

void SetTextSplitter::Keep(std::string_view part, bool quoted) {
  if (!quoted) {
    pending_.append(part);
    return;
  }
  std::copy_if(part.begin(), part.end(), std::back_inserter(pending_),
               [](char c) { return c != '"'; });
}

std::string_view SetTextSplitter::WithoutQuotes(std::string_view field) {
  if (field.find('"') == std::string_view::npos) return field;
  unquoted_.clear();
  std::copy_if(field.begin(), field.end(), std::back_inserter(unquoted_),
               [](char c) { return c != '"'; });
  return unquoted_;
}

}  // namespace setconv
