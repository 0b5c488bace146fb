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

bool IsSetText(std::string_view text) noexcept {
  return text.starts_with(kMarker);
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
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')),
                text.size());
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
