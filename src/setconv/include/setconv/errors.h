#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace setconv {

// The one error type of the library. Its what() is the text the user reads,
// before the error box's closing-dot rule (see ErrorBoxText).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An input/output failure of the operating system. code() is the number the
// user is shown ("I/O error 112"), already mapped from errno.
class InOutError : public Error {
 public:
  InOutError(int code, const std::string& text) : Error(text), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// Maps a Linux errno onto the error numbers our users know from the set
// files' home platform (3 "Invalid filename", 5 "File access denied", ...).
int InOutErrorCode(int errnoValue) noexcept;

// The text for an error number: "File not found", ..., or "I/O error N".
std::string InOutErrorText(int code);

// Builds the InOutError for a failed system call's errno.
InOutError InOutErrorFromErrno(int errnoValue);

// The text as the standard error box shows it: a "." is added when the last
// byte is above "." in byte order (a letter or a digit, for instance).
std::string ErrorBoxText(std::string_view text);

}  // namespace setconv
