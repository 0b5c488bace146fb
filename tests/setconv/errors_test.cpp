// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "test_support.h"

namespace setconv {
namespace {

// The name becomes the test's name suffix. The code is the number the error object reports, and
// the text is what what() returns.
struct ErrnoCase {
  const char* name;
  int errnoValue;
  int code;
  const char* text;
};

class InOutErrorFromErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(InOutErrorFromErrnoTest, GivesTheNumberAndTextAWindowsUserKnows) {
  const InOutError error = InOutErrorFromErrno(GetParam().errnoValue);
  EXPECT_EQ(error.code(), GetParam().code);
  EXPECT_STREQ(error.what(), GetParam().text);
}

// Several errnos fold into the numbers 3, 4, 5 and 112 with fixed texts. An errno with no entry
// keeps its own number as the code, and its text is "I/O error N". ESRCH is 3 on Linux, the same
// number as a bad name's code, yet it is still shown as a plain I/O error.
INSTANTIATE_TEST_SUITE_P(
    Errnos, InOutErrorFromErrnoTest,
    ::testing::Values(ErrnoCase{"MissingFolder", ENOENT, 3, "Invalid filename"},
                      ErrnoCase{"ThroughAFile", ENOTDIR, 3, "Invalid filename"},
                      ErrnoCase{"NameTooLong", ENAMETOOLONG, 3, "Invalid filename"},
                      ErrnoCase{"ProcessFiles", EMFILE, 4, "Too many open files"},
                      ErrnoCase{"SystemFiles", ENFILE, 4, "Too many open files"},
                      ErrnoCase{"Refused", EACCES, 5, "File access denied"},
                      ErrnoCase{"NotPermitted", EPERM, 5, "File access denied"},
                      ErrnoCase{"ReadOnlySystem", EROFS, 5, "File access denied"},
                      ErrnoCase{"AFolder", EISDIR, 5, "File access denied"},
                      ErrnoCase{"DiskFull", ENOSPC, 112, "I/O error 112"},
                      ErrnoCase{"QuotaFull", EDQUOT, 112, "I/O error 112"},
                      ErrnoCase{"TooLarge", EFBIG, EFBIG, "I/O error 27"},
                      // EIO is number 5 on Linux but no refusal.
                      ErrnoCase{"DeviceError", EIO, EIO, "I/O error 5"},
                      ErrnoCase{"UnmappedThree", ESRCH, ESRCH, "I/O error 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// For reading, ENOENT gives code 2, "File not found", where InOutErrorFromErrno gives code 3,
// "Invalid filename".
TEST(ReadErrorFromErrnoTest, AMissingFileIsNotFound) {
  EXPECT_STREQ(ReadErrorFromErrno(ENOENT).what(), "File not found");
  EXPECT_EQ(ReadErrorFromErrno(ENOENT).code(), 2);
  EXPECT_STREQ(ReadErrorFromErrno(EACCES).what(), "File access denied");
}

// A number in the table gives its text, and any other number gives "I/O error N".
TEST(InOutErrorTextTest, TableThenNumber) {
  EXPECT_EQ(InOutErrorText(2), "File not found");
  EXPECT_EQ(InOutErrorText(32), "I/O error 32");
}

struct BoxCase {
  const char* name;
  std::string text;
  std::string shown;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxCase> {};

// A dot is added only when the last byte, taken as unsigned, is above '.'. So "/" (0x2F) and a
// high byte get one, while ",", a blank, "." itself and an empty text do not.
TEST_P(ErrorBoxTextTest, AddsADotAfterABytePastTheDot) {
  EXPECT_EQ(ErrorBoxText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorBoxTextTest,
    ::testing::Values(BoxCase{"Letter", "File access denied", "File access denied."},
                      BoxCase{"Digit", "I/O error 112", "I/O error 112."},
                      BoxCase{"Dot", "Done.", "Done."}, BoxCase{"Slash", "a/", "a/."},
                      BoxCase{"Comma", "a,", "a,"}, BoxCase{"Blank", "a ", "a "},
                      BoxCase{"HighByte", "\xd1\x82", "\xd1\x82."}, BoxCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setconv
