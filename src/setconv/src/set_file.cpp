#include "setconv/set_file.h"

namespace setconv {

bool IsBlankLine(std::string_view line) noexcept {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

// TODO(core): the real writer.
void WriteSetFile(const std::string&, const LineSource&, WriteProgress&) {}

}  // namespace setconv
