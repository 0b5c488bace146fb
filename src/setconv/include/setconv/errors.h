// SPDX-License-Identifier: GPL-3.0-or-later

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
// user is shown ("I/O error 112"), already mapped from errno; errnoValue()
// the errno it came from, 0 when none, so that a program may add the
// system's own description to a bare number.
class InOutError : public Error {
 public:
  InOutError(int code, const std::string& text, int errnoValue = 0)
      : Error(text), code_(code), errno_(errnoValue) {}
  int code() const noexcept { return code_; }
  int errnoValue() const noexcept { return errno_; }

 private:
  int code_;
  int errno_;
};

// Maps a Linux errno onto the error numbers our users know from the set
// files' home platform (3 "Invalid filename", 5 "File access denied", ...).
// An errno without a counterpart there is its own number.
int InOutErrorCode(int errnoValue) noexcept;

// The text for an error number: "File not found", ..., or "I/O error N".
std::string InOutErrorText(int code);

// Builds the InOutError for a failed system call's errno. An errno that has
// no counterpart reads "I/O error N" with the errno itself, even where N is
// a number of the table (EIO is 5, yet it is no access refusal).
InOutError InOutErrorFromErrno(int errnoValue);

// The same for opening a file to read it, where a missing file is
// 2 "File not found" rather than a name the system cannot take.
InOutError ReadErrorFromErrno(int errnoValue);

// The text as the standard error box shows it: a "." is added when the last
// byte is above "." in byte order (a letter or a digit, for instance).
std::string ErrorBoxText(std::string_view text);

}  // namespace setconv
