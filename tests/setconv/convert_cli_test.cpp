// pellamar-convert as a user runs it: arguments, exit status, both streams.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "setconv/set_convert.h"
#include "test_support.h"

extern char** environ;

namespace setconv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
using Strings = std::vector<std::string>;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the converter with stdin from a file holding input (or from
// stdinPath), stdout to stdoutPath or a file that is read back.
Outcome Convert(const TempFolder& folder, Strings arguments, const std::string& input = "",
                const std::string& stdoutPath = "") {
  const std::string in = folder / "stdin",
                    out = stdoutPath.empty() ? folder / "stdout" : stdoutPath,
                    err = folder / "stderr";
  WriteFile(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(PELLAMAR_CONVERT)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Outcome outcome;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutPath.empty()) outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  unlink(in.c_str());
  if (stdoutPath.empty()) unlink(out.c_str());
  unlink(err.c_str());
  return outcome;
}

constexpr char kText[] = "main_setting;\r\nalpha;\r\n\"x;y\";a\r\nb;tail";
constexpr char kFile[] = "main_setting\r\nalpha\r\nx\r\ny\r\na\r\nb\r\n";

TEST(ConvertCliTest, ReadsStandardInputOrAFileAndWritesStandardOutput) {
  TempFolder folder;
  WriteFile(folder / "in.txt", kText);
  for (const Strings& arguments : {Strings{}, Strings{"-"}, Strings{folder / "in.txt"}}) {
    const Outcome outcome = Convert(folder, arguments, kText);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kFile);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(ConvertCliTest, WritesTheFileNamed) {
  TempFolder folder;
  WriteFile(folder / "old.set", "old content");
  for (const Strings& arguments :
       {Strings{"-o", folder / "new.set"}, Strings{"--output=" + folder / "old.set"}}) {
    const Outcome outcome = Convert(folder, arguments, kText);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(ReadFile(folder / "new.set"), kFile);
  EXPECT_EQ(ReadFile(folder / "old.set"), kFile);
  EXPECT_EQ(folder.Names(), (Strings{"new.set", "old.set"}));
}

TEST(ConvertCliTest, ConvertsTheShippedSample) {
  TempFolder folder;
  const Outcome outcome = Convert(folder, {PELLAMAR_SAMPLES "/example.txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "main_setting\r\nLots=0.10\r\nStopLoss=350\r\nTakeProfit=700\r\n"
            "Comment=Pellamar sample\r\nTrailingStop=0\r\nMagicNumber=20240601\r\n"
            "UseTimeFilter=true\r\nStartHour=8\r\nEndHour=20\r\nSessions=London\r\n"
            "New York\r\nRisk=1.5\r\n");
}

TEST(ConvertCliTest, ARefusedTextWritesNothing) {
  TempFolder folder;
  WriteFile(folder / "old.set", "old content");
  for (const std::string text : {"Main_setting;alpha;", "", "main_settin"}) {
    const Outcome outcome = Convert(folder, {"-o", folder / "old.set"}, text);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "pellamar-convert: standard input: not an EA set: it does not begin with "
              "\"main_setting\"\n");
    EXPECT_EQ(Convert(folder, {"-o", folder / "new.set"}, text).status, 1);
    EXPECT_EQ(Convert(folder, {}, text).out, "");
  }
  EXPECT_EQ(ReadFile(folder / "old.set"), "old content");
  EXPECT_EQ(folder.Names(), Strings{"old.set"});
}

TEST(ConvertCliTest, InputAndOutputErrorsShowTheErrorBoxText) {
  TempFolder folder;
  const struct {
    Strings arguments;
    std::string stdoutPath, err;
  } cases[] = {
      {{folder / "missing.txt"},
       "",
       "pellamar-convert: " + folder / "missing.txt" + ": File not found.\n"},
      {{folder.path()}, "", "pellamar-convert: " + folder.path() + ": File access denied.\n"},
      {{"-o", folder / "no/out.set"},
       "",
       "pellamar-convert: " + folder / "no/out.set" + ": Invalid filename.\n"},
      {{}, "/dev/full", "pellamar-convert: standard output: I/O error 112 (No space left on device).\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Convert(folder, c.arguments, kText, c.stdoutPath);
    EXPECT_EQ(outcome.status, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(ConvertCliTest, UsageErrorsExitWithTwo) {
  TempFolder folder;
  for (const Strings& arguments :
       {Strings{"-x"}, Strings{"--bogus"}, Strings{"-o"}, Strings{"a", "b"}}) {
    const Outcome outcome = Convert(folder, arguments, kText);
    EXPECT_EQ(outcome.status, 2) << arguments[0];
    EXPECT_NE(outcome.err.find("Try 'pellamar-convert --help' for more information."),
              std::string::npos);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ConvertCliTest, HelpAndVersion) {
  TempFolder folder;
  const Outcome help = Convert(folder, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: pellamar-convert [-o FILE] [INPUT]\n"));
  const Outcome version = Convert(folder, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "pellamar-convert " PELLAMAR_VERSION "\n");
}

TEST(ConvertCliTest, AnInputRewrittenInPlaceIsReadWholeFirst) {
  TempFolder folder;
  const std::string path = folder / "set.txt";
  const std::string text = std::string(kText) + std::string(600000, 'x') + ";";
  WriteFile(path, text);
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  std::string expected;
  ConvertSetText(text, expected);
  EXPECT_EQ(Convert(folder, {"-o", path, path}).status, 0);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(ConvertCliTest, ALargeInputStreamsAsItWouldConvertWhole) {
  TempFolder folder;
  std::string text = "main_setting;";
  for (int i = 0; text.size() < 3000000; ++i) {
    text += i % 7 == 0 ? "\"quoted;\" field \r\n" : i % 5 == 0 ? " long\r\nfield;" : "name=value;";
  }
  std::string expected;
  ConvertSetText(text, expected);
  const Outcome outcome = Convert(folder, {}, text);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out == expected);
}

}  // namespace
}  // namespace setconv
