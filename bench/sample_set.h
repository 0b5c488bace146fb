// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace setconv::bench {

// A set text of about the given size, shaped like a large EA set: the
// marker, then "name=value" fields of twenty-odd bytes, each ended by a
// semicolon. Always the same bytes for the same size.
inline std::string MakeSetText(std::size_t bytes) {
  std::string text = "main_setting;";
  text.reserve(bytes + 64);
  unsigned state = 12345;
  char field[64];
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    const int length = std::snprintf(field, sizeof field, "InpStep%u=%u.%02u;", state % 100000,
                                     (state >> 8) % 1000000, state % 100);
    text.append(field, static_cast<std::size_t>(length));
  }
  return text;
}

constexpr std::size_t kLargeSet = 16 * 1024 * 1024;

}  // namespace setconv::bench
