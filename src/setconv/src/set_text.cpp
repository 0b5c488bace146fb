#include "setconv/set_text.h"

namespace setconv {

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

bool IsSetText(std::string_view text) noexcept {
  return text.starts_with("main_setting");
}

// TODO(core): the real splitter.
SetLines ParseSetText(std::string_view) { return {}; }

}  // namespace setconv
