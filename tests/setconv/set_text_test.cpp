// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace setconv {
namespace {

using Lines = std::vector<std::string>;

// Checks the set-text functions against fixed tables and against a byte-by-byte oracle. IsSetText
// must find the exact lowercase marker main_setting at byte zero. ParseSetText and the streaming
// SetTextSplitter must cut fields at semicolons, drop quote bytes, trim bytes up to 32 and skip
// fields left empty. ForEachEditorLine and TrimBlanks get tables of their own. ToVector turns a
// SetLines into plain strings so gtest can compare and print both sides, and the random tests
// require the one-shot parse and every three-piece split of a text to match the oracle.
Lines ToVector(const SetLines& lines) {
  Lines result;
  for (std::size_t i = 0; i < lines.size(); ++i) result.emplace_back(lines[i]);
  return result;
}

// One row per input; name becomes the test's suffix through the lambda at the end of the
// instantiation.
struct AcceptanceCase {
  const char* name;
  std::string text;
  bool accepted;
};

class IsSetTextTest : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(IsSetTextTest, AcceptsExactlyTheMarkerAtTheStart) {
  EXPECT_EQ(IsSetText(GetParam().text), GetParam().accepted);
}

// The twelve-byte marker may run straight on into other text, as in main_settings=1, but nothing
// may come before it and case matters; its first eleven bytes alone are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IsSetTextTest,
    ::testing::Values(AcceptanceCase{"MarkerAlone", "main_setting", true},
                      AcceptanceCase{"WithFields", "main_setting;alpha;", true},
                      AcceptanceCase{"MarkerRunsOn", "main_settings=1;", true},
                      AcceptanceCase{"LeadingBlank", " main_setting;alpha;", false},
                      AcceptanceCase{"LeadingLineBreak", "\r\nmain_setting;alpha;", false},
                      AcceptanceCase{"LeadingQuote", "\"main_setting\";alpha;", false},
                      AcceptanceCase{"CapitalLetter", "Main_setting;alpha;", false},
                      AcceptanceCase{"ElevenBytes", "main_settin", false},
                      AcceptanceCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  std::string text;
  Lines lines;
};

class ParseSetTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ParseSetTextTest, GivesTheLinesByteForByte) {
  EXPECT_EQ(ToVector(ParseSetText(GetParam().text)), GetParam().lines);
}

// Fields end only at a semicolon, so bytes after the last one never form a line, and quote bytes
// are removed even where they surround a semicolon. A field adds a line when anything but quotes
// is left before trimming: one space between semicolons gives an empty line, while ;; and ;"" give
// none.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSetTextTest,
    ::testing::Values(
        SplitCase{"NoSemicolon", "main_setting", {}},
        SplitCase{
            "EndsWithSemicolon", "main_setting;alpha;beta;", {"main_setting", "alpha", "beta"}},
        SplitCase{"LastFieldDropped", "main_setting;alpha;beta", {"main_setting", "alpha"}},
        SplitCase{"EmptyFieldAddsNoLine", "main_setting;;alpha;", {"main_setting", "alpha"}},
        SplitCase{
            "BlankFieldAddsEmptyLine", "main_setting; ;alpha;", {"main_setting", "", "alpha"}},
        SplitCase{"LineBreakFieldAddsEmptyLine",
                  "main_setting;\r\n;alpha;",
                  {"main_setting", "", "alpha"}},
        SplitCase{"BreaksAfterSemicolons",
                  "main_setting;\r\nalpha;\r\nbeta;\r\n",
                  {"main_setting", "alpha", "beta"}},
        SplitCase{
            "BreakInsideField", "main_setting;alpha\r\nbeta;", {"main_setting", "alpha\r\nbeta"}},
        SplitCase{
            "QuotesDoNotProtectSemicolon", "main_setting;\"x;y\";", {"main_setting", "x", "y"}},
        SplitCase{
            "QuotesOnlyFieldAddsNoLine", "main_setting;\"\";alpha;", {"main_setting", "alpha"}},
        SplitCase{"QuotesDroppedBeforeTrim", "main_setting;\" a \"b\";", {"main_setting", "a b"}},
        SplitCase{"QuotedBlankAddsEmptyLine", "main_setting;\" \";", {"main_setting", ""}},
        SplitCase{"FieldTrimmedInside",
                  "main_setting;  \talpha = 1 \x01;",
                  {"main_setting", "alpha = 1"}},
        SplitCase{
            "TrailingBlanksIgnored", "main_setting;alpha; \r\n\t ", {"main_setting", "alpha"}},
        SplitCase{"ControlBytesKeptInside", "main_setting;a\tb\x7f;", {"main_setting", "a\tb\x7f"}},
        SplitCase{"Utf8PassesThrough",
                  "main_setting;\xd0\xa1\xd0\xb5\xd1\x82=1;",
                  {"main_setting", "\xd0\xa1\xd0\xb5\xd1\x82=1"}},
        SplitCase{
            "ZeroByteIsABlank", std::string("main_setting;\0a\0;", 17), {"main_setting", "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rules read literally, one byte at a time, as the oracle for the
// splitter's faster searches.
Lines SplitByTheRules(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  Lines lines;
  std::string pending;
  // pending holds the current field with quote bytes already left out, so emptiness is judged
  // after quotes go but before trimming: for ;" "; pending is one space, which is not empty and
  // trims to an empty line.
  for (const char c : text) {
    if (c == ';') {
      if (!pending.empty()) {
        // The casts to unsigned char make 0x80 count as 128 and stay, even where char is signed.
        std::size_t begin = 0, end = pending.size();
        while (begin < end && static_cast<unsigned char>(pending[begin]) <= 32) ++begin;
        while (end > begin && static_cast<unsigned char>(pending[end - 1]) <= 32) --end;
        lines.push_back(pending.substr(begin, end - begin));
        pending.clear();
      }
    } else if (c != '"') {
      pending += c;
    }
  }
  // Whatever is still pending followed the last semicolon and is dropped.
  return lines;
}

std::string RandomSetText(std::mt19937& random) {
  // The semicolon is listed twice, so it is drawn two times in ten; quote, blanks and 0x80
  // exercise quote removal, trimming and the high-byte case.
  static constexpr char kAlphabet[] = {';', ';', '"', ' ', '\r', '\n', '\t', 'a', 'b', '\x80'};
  std::string text = "main_setting";
  // Zero to 59 bytes follow the marker, so texts with no fields are covered too.
  const std::size_t length = random() % 60;
  for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % sizeof kAlphabet];
  return text;
}

// Feeds the pieces [0, first), [first, second) and [second, end) before Finish, copying each line
// into an owned string.
Lines SplitInPieces(const std::string& text, std::size_t first, std::size_t second) {
  Lines lines;
  SetTextSplitter splitter;
  const auto keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(std::string_view(text).substr(0, first), keep);
  splitter.Feed(std::string_view(text).substr(first, second - first), keep);
  splitter.Feed(std::string_view(text).substr(second), keep);
  splitter.Finish();
  return lines;
}

TEST(SetTextSplitterTest, AgreesWithTheRulesOnRandomTexts) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomSetText(random);
    ASSERT_EQ(ToVector(ParseSetText(text)), SplitByTheRules(text))
        << ::testing::PrintToString(text);
  }
}

TEST(SetTextSplitterTest, PiecesGiveTheSameLinesWhereverTheTextIsCut) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomSetText(random);
    const Lines whole = SplitByTheRules(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      // second lies halfway from first to the end: for a 10-byte text and first 4 it is 7; when
      // first equals the size both later pieces are empty, so empty feeds are tried as well.
      const std::size_t second = first + (text.size() - first) / 2;
      ASSERT_EQ(SplitInPieces(text, first, second), whole)
          << ::testing::PrintToString(text) << " cut at " << first << " and " << second;
    }
  }
}

// Finish drops the unfinished field tail and starts afresh, so the later feed yields next rather
// than tailnext.
TEST(SetTextSplitterTest, FinishDropsTheFieldAfterTheLastSemicolon) {
  Lines lines;
  SetTextSplitter splitter;
  const auto keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed("main_setting;tail", keep);
  splitter.Finish();
  splitter.Feed("next;", keep);
  EXPECT_EQ(lines, (Lines{"main_setting", "next"}));
}

// The two-argument form refills an existing SetLines; alpha and beta must not survive into it.
TEST(ParseSetTextTest, ReusedLinesAreReplaced) {
  SetLines lines = ParseSetText("main_setting;alpha;beta;");
  ParseSetText("main_setting;gamma;", lines);
  EXPECT_EQ(ToVector(lines), (Lines{"main_setting", "gamma"}));
  EXPECT_EQ(lines, ParseSetText("main_setting;gamma;"));
}

// An empty line still counts as an entry, while bytes() holds the lines joined with nothing
// between them.
TEST(SetLinesTest, KeepsLinesBackToBack) {
  SetLines lines;
  lines.push_back("ab");
  lines.push_back("");
  lines.push_back("c");
  EXPECT_EQ(ToVector(lines), (Lines{"ab", "", "c"}));
  EXPECT_EQ(lines.bytes(), "abc");
  lines.clear();
  EXPECT_TRUE(lines.empty());
}

TEST(CountSemicolonsTest, CountsEveryOne) {
  std::mt19937 random(3);
  // Sizes sit one below, at and one above 8 and 2040, plus a large one; the mixed text draws from
  // five bytes, two of them above 127, and is checked against std::count.
  for (const std::size_t size : {0, 1, 7, 8, 9, 2039, 2040, 2041, 100000}) {
    const std::string dense(size, ';');
    EXPECT_EQ(detail::CountSemicolons(dense), size);
    std::string mixed;
    for (std::size_t i = 0; i < size; ++i) mixed += "; a\x80\xbb"[random() % 5];
    EXPECT_EQ(detail::CountSemicolons(mixed),
              static_cast<std::size_t>(std::count(mixed.begin(), mixed.end(), ';')));
  }
}

struct EditorCase {
  const char* name;
  std::string line;
  Lines editorLines;
};

class ForEachEditorLineTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(ForEachEditorLineTest, BreaksWhereTheEditorWould) {
  Lines editorLines;
  ForEachEditorLine(GetParam().line,
                    [&](std::string_view line) { editorLines.emplace_back(line); });
  EXPECT_EQ(editorLines, GetParam().editorLines);
}

// A break is CR LF, a lone LF or a lone CR; LF then CR is two breaks, a break at the end leaves a
// final empty line, and an empty input still yields one empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ForEachEditorLineTest,
    ::testing::Values(
        EditorCase{"NoBreak", "alpha", {"alpha"}}, EditorCase{"Empty", "", {""}},
        EditorCase{"CrLf", "alpha\r\nbeta", {"alpha", "beta"}},
        EditorCase{"LoneLf", "alpha\nbeta", {"alpha", "beta"}},
        EditorCase{"LoneCr", "alpha\rbeta", {"alpha", "beta"}},
        EditorCase{"TwoCrLf", "a\r\n\r\nb", {"a", "", "b"}},
        EditorCase{"CrCr", "a\r\rb", {"a", "", "b"}}, EditorCase{"LfCr", "a\n\rb", {"a", "", "b"}},
        EditorCase{"BreakAtEnd", "a\r\n", {"a", ""}},
        EditorCase{"OtherControlsStay", "a\tb\vc\fd\x01", {"a\tb\vc\fd\x01"}},
        EditorCase{"BreakPastAWord", "0123456789abc\r\ndef", {"0123456789abc", "def"}},
        EditorCase{"TabThenBreak", "abcdefgh\tijklmnop\nq", {"abcdefgh\tijklmnop", "q"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;
};

class TrimBlanksTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimBlanksTest, DropsBytesUpTo32AtBothEnds) {
  EXPECT_EQ(TrimBlanks(GetParam().text), GetParam().trimmed);
}

// Bytes 0 to 32 count as blanks at either end; 0x80 compares as 128 and is kept.
INSTANTIATE_TEST_SUITE_P(Texts, TrimBlanksTest,
                         ::testing::Values(TrimCase{"Empty", "", ""},
                                           TrimCase{"AllBlank", " \t\r\n", ""},
                                           TrimCase{"InnerBlankKept", " a b ", "a b"},
                                           TrimCase{"ControlBytes",
                                                    "\x01\x1f"
                                                    "a\x20",
                                                    "a"},
                                           TrimCase{"HighBytesKept", "\x80 ", "\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setconv
