// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/errors.h"

#include <cerrno>
#include <optional>

namespace setconv {
namespace {

// Returns nullopt for an errno with no home-platform number, so callers can tell a mapped 5 from a
// raw errno that happens to be 5.
std::optional<int> MappedCode(int errnoValue) noexcept {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 112;
    default:
      return std::nullopt;
  }
}

}  // namespace

int InOutErrorCode(int errnoValue) noexcept { return MappedCode(errnoValue).value_or(errnoValue); }

std::string InOutErrorText(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(code);
  }
}

InOutError InOutErrorFromErrno(int errnoValue) {
  if (const auto code = MappedCode(errnoValue)) {
    return InOutError(*code, InOutErrorText(*code), errnoValue);
  }
  // An unmapped errno skips InOutErrorText, so EIO (5) reads "I/O error 5" rather than "File
  // access denied".
  return InOutError(errnoValue, "I/O error " + std::to_string(errnoValue), errnoValue);
}

InOutError ReadErrorFromErrno(int errnoValue) {
  // Only when opening to read does ENOENT become 2; everywhere else it maps to 3.
  if (errnoValue == ENOENT) return InOutError(2, InOutErrorText(2), errnoValue);
  return InOutErrorFromErrno(errnoValue);
}

std::string ErrorBoxText(std::string_view text) {
  std::string shown(text);
  // The byte is compared unsigned, so a UTF-8 final byte (0x80 or above) also gets a dot; "disk
  // full" becomes "disk full.", while "(x)" stays as it is, since ')' is below '.'.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
    shown += '.';
  }
  return shown;
}

}  // namespace setconv
