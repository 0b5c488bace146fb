// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace setconv {
namespace {

// Checks ConvertSetText against fixed cases and against the desktop path: each case pairs a text
// that starts with main_setting with the exact set file bytes, and one case checks that anything
// before the marker is refused. The randomized test builds texts from a small alphabet and runs
// each through ParseSetText, ForEachEditorLine and WriteSetFile, as the editor would. Both the
// one-shot ConvertSetText and a SetTextConverter fed in 7-byte pieces and then finished must give
// those same bytes.
struct ConvertCase {
  const char* name;
  std::string text;
  std::string file;
};

class ConvertSetTextTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertSetTextTest, GivesTheSetFileBytes) {
  std::string file;
  EXPECT_TRUE(ConvertSetText(GetParam().text, file));
  EXPECT_EQ(file, GetParam().file);
}

// The cases fix the rules: the text after the last ';' is not written, and the marker alone gives
// an empty file. Blank set lines and blank editor lines are left out, and each \r\n, \n or \r
// inside a field starts a new line while the spaces around it stay.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertSetTextTest,
    ::testing::Values(
        ConvertCase{"MarkerAlone", "main_setting", ""},
        ConvertCase{"Fields", "main_setting;alpha;beta", "main_setting\r\nalpha\r\n"},
        ConvertCase{"EmptySetLineLeftOut", "main_setting; ;\r\n;x;", "main_setting\r\nx\r\n"},
        ConvertCase{"BreakInsideFieldMakesTwoLines", "main_setting;alpha\r\nbeta;",
                    "main_setting\r\nalpha\r\nbeta\r\n"},
        ConvertCase{"LoneBreaksToo", "main_setting;a\nb\rc;", "main_setting\r\na\r\nb\r\nc\r\n"},
        ConvertCase{"BlankEditorLineLeftOut", "main_setting;a\r\n \t\r\nb;",
                    "main_setting\r\na\r\nb\r\n"},
        ConvertCase{"BlanksAroundABreakKept", "main_setting;a \r\n b;",
                    "main_setting\r\na \r\n b\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertSetTextTest, RefusesAnythingButASetText) {
  // The output starts as stale text so the test shows that a refusal still empties it.
  std::string file = "stale";
  EXPECT_FALSE(ConvertSetText(" main_setting;a;", file));
  EXPECT_EQ(file, "");
}

// What the desktop program does with the same text: paste the set lines
// into the editor, which breaks them into its lines, then write those.
std::string ThroughTheEditor(const std::string& text, const testing::TempFolder& folder) {
  std::vector<std::string> editorLines;
  const SetLines setLines = ParseSetText(text);
  for (std::size_t i = 0; i < setLines.size(); ++i) {
    ForEachEditorLine(setLines[i], [&](std::string_view line) { editorLines.emplace_back(line); });
  }
  RangedProgress progress;
  WriteSetFile(folder / "out.set", testing::VectorLines(editorLines), progress);
  return testing::ReadFile(folder / "out.set");
}

TEST(SetTextConverterTest, WritesWhatTheEditorWouldInAnyPieces) {
  // ';' is listed twice so fields and empty set lines come up more often; the fixed seed makes
  // every run test the same texts.
  static constexpr char kAlphabet[] = {';', ';', '"', ' ', '\r', '\n', '\t', 'a', 'b'};
  std::mt19937 random(99);
  const testing::TempFolder folder;
  for (int round = 0; round < 300; ++round) {
    std::string text = "main_setting";
    // Between 0 and 79 random characters follow the marker, so some rounds test the marker alone.
    for (std::size_t i = random() % 80; i > 0; --i) text += kAlphabet[random() % sizeof kAlphabet];
    const std::string expected = ThroughTheEditor(text, folder);

    std::string whole;
    ConvertSetText(text, whole);
    ASSERT_EQ(whole, expected) << ::testing::PrintToString(text);

    std::string pieces;
    StringOutput output{pieces};
    SetTextConverter converter(output);
    // Pieces of 7 bytes split \r\n pairs and fields across Feed calls, and the last piece may be
    // shorter.
    for (std::size_t at = 0; at < text.size(); at += 7)
      converter.Feed(std::string_view(text).substr(at, 7));
    // Finish is called once, after every piece has been fed, and only then is the output compared.
    converter.Finish();
    ASSERT_EQ(pieces, expected) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace setconv
