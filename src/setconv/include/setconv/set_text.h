#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// True exactly when the text begins with the twelve bytes "main_setting".
bool IsSetText(std::string_view text) noexcept;

// The set lines of a text that IsSetText accepted.
SetLines ParseSetText(std::string_view text);

}  // namespace setconv
