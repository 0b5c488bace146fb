// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellamar::fuzz {

// Cuts text into the pieces a streaming reader might get: one byte at a
// time when pieceLimit is 1, otherwise pieces of 1 to pieceLimit bytes whose
// sizes follow from the text itself, so that every input always cuts the
// same way and a finding can be replayed.
template <class OnPiece>
void ForEachPiece(std::string_view text, std::size_t pieceLimit, OnPiece&& onPiece) {
  std::uint64_t state = 14695981039346656037u;  // FNV-1a of the text
  for (const char c : text) {
    state = (state ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  while (!text.empty()) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::size_t size = 1 + static_cast<std::size_t>(state >> 33) % pieceLimit;
    onPiece(text.substr(0, size));
    text.remove_prefix(std::min(size, text.size()));
  }
}

}  // namespace pellamar::fuzz
