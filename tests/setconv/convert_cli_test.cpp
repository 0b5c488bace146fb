// SPDX-License-Identifier: GPL-3.0-or-later

// pellamar-convert as a user runs it: arguments, exit status, both streams.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "setconv/set_convert.h"
#include "test_support.h"

// Passed to posix_spawn so that each converter run inherits the test's own environment.
extern char** environ;

namespace setconv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
using Strings = std::vector<std::string>;

// A status of -1 means either that the spawn failed or that the child did not exit normally, for
// example because a signal killed it. The out field stays empty whenever the caller chose the
// standard output's path.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the converter with stdin from a file holding input (or from
// stdinPath), stdout to stdoutPath or a file that is read back.
Outcome Convert(const TempFolder& folder, Strings arguments, const std::string& input = "",
                const std::string& stdoutPath = "", int stdoutFlags = O_TRUNC) {
  // All three files live in the test's folder and are unlinked before returning, so folder.Names()
  // in a test lists only what the converter itself left there.
  const std::string in = folder / "stdin",
                    out = stdoutPath.empty() ? folder / "stdout" : stdoutPath,
                    err = folder / "stderr";
  WriteFile(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs the file actions in order before exec and replaces descriptors 0, 1 and 2. The
  // stdoutFlags argument lets a caller pass O_APPEND instead of O_TRUNC, as a shell's >> would.
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | stdoutFlags,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The arguments are taken by value because argv needs non-const char pointers into them. The
  // list ends with the null pointer that exec requires.
  std::vector<char*> argv{const_cast<char*>(PELLAMAR_CONVERT)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Outcome outcome;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // When the caller named the standard output's file (/dev/full, a log), the caller reads it back,
  // or the file cannot be read at all.
  if (stdoutPath.empty()) outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  unlink(in.c_str());
  if (stdoutPath.empty()) unlink(out.c_str());
  unlink(err.c_str());
  return outcome;
}

// The expected bytes show the rules. A semicolon inside quotes still ends a field and the quotes
// vanish, so "x;y" gives x and y. Blanks around a field are trimmed, and an inner CR LF splits a
// line, so a CR LF b gives a and b. The unended "tail" is dropped.
constexpr char kText[] = "main_setting;\r\nalpha;\r\n\"x;y\";a\r\nb;tail";
constexpr char kFile[] = "main_setting\r\nalpha\r\nx\r\ny\r\na\r\nb\r\n";

TEST(ConvertCliTest, ReadsStandardInputOrAFileAndWritesStandardOutput) {
  TempFolder folder;
  WriteFile(folder / "in.txt", kText);
  // Standard input always holds kText, so the case with a file name shows that the named file is
  // read instead.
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
  // Only the two targets remain, so no temporary file is left behind after a replacement.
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
  // The three refusals are a marker with the wrong case, an empty text and a prefix one byte
  // short. Each exits with 1, leaves old.set untouched, creates no new.set and writes nothing to
  // standard output.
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
  // In order, the cases are: a missing input; the folder itself as input; an output under a
  // missing folder; and a full device, whose ENOSPC shows as error 112. Each message ends with the
  // dot that ErrorBoxText adds.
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
      {{},
       "/dev/full",
       "pellamar-convert: standard output: I/O error 112 (No space left on device).\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Convert(folder, c.arguments, kText, c.stdoutPath);
    EXPECT_EQ(outcome.status, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
}

// A missing value for -o and a second input are usage errors too. None of them reaches standard
// output.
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

// The input is also the output, and the link to "other" makes the writer rewrite it in place. The
// expected bytes come from the whole original text, so the converter must finish reading before
// the file changes.
TEST(ConvertCliTest, AnInputRewrittenInPlaceChangesOnlyOnceReadToItsEnd) {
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

// The loop cycles by i % 7 and i % 5. For i = 0 it adds a quoted field with an inner semicolon,
// for i = 5 a field with an inner CR LF, and otherwise "name=value;". EXPECT_TRUE keeps a mismatch
// from printing megabytes.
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

TEST(ConvertCliTest, DashAndTheNamesOfOpenFilesWriteIntoThem) {
  TempFolder folder;
  // A -o of "-" writes to standard output.
  EXPECT_EQ(Convert(folder, {"-o", "-"}, kText).out, kFile);
  // As a shell's >> log: the converter's standard output appends, and so
  // does -o /dev/stdout, instead of replacing the log.
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    WriteFile(folder / "log", "earlier\n");
    const Outcome outcome = Convert(folder, {"-o", name}, kText, folder / "log", O_APPEND);
    EXPECT_EQ(outcome.status, 0) << name << outcome.err;
    EXPECT_EQ(ReadFile(folder / "log"), std::string("earlier\n") + kFile) << name;
  }
  // No temporary file is left beside the log.
  EXPECT_EQ(folder.Names(), Strings{"log"});
}

TEST(ConvertCliTest, MessagesShowControlBytesOfNamesEscaped) {
  TempFolder folder;
  // The name holds a newline and an escape sequence. The message shows them as \n and \x1b, so the
  // name cannot start a new line of its own or send a terminal control.
  const std::string name = folder / "no\nsuch: forged line\x1b[0m/out.set";
  const Outcome outcome = Convert(folder, {"-o", name}, kText);
  EXPECT_EQ(outcome.err, "pellamar-convert: " + folder / "no\\nsuch: forged line\\x1b[0m/out.set" +
                             ": Invalid filename.\n");
}

TEST(ConvertCliTest, ABareErrorNumberGetsTheSystemsDescription) {
  TempFolder folder;
  // A link to itself makes the open fail with ELOOP, number 40 on Linux. That number has no table
  // text, so the system's description is added.
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  EXPECT_EQ(Convert(folder, {"-o", folder / "loop"}, kText).err,
            "pellamar-convert: " + folder / "loop" +
                ": I/O error 40 (Too many levels of symbolic links).\n");
}

// The peak memory of a run whose standard input is the generator's bytes,
// through a pipe, with standard output to /dev/null.
long PeakKiB(Strings arguments, const std::string& head, std::size_t fieldBytes,
             const std::string& tail) {
  // The child reads the pipe as standard input. Its copy of the write end is closed, and so is the
  // parent's read end, so the parent's close of the write end gives the child end of input.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(PELLAMAR_CONVERT)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  const std::string chunk(1 << 20, 'x');
  bool open = write(pipeFds[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
  // Data goes in 1 MiB chunks, so fieldBytes is rounded up to whole chunks. The loop stops at the
  // first short or failed write.
  for (std::size_t sent = 0; open && sent < fieldBytes; sent += chunk.size()) {
    open = write(pipeFds[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  if (open) open = write(pipeFds[1], tail.data(), tail.size()) >= 0;
  close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // ru_maxrss is in KiB on Linux. A failed or nonzero exit gives -1, which the callers' EXPECT_GT
  // rejects.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// A field far longer than the converter's memory, kept or dropped, to a
// file or to standard output: it is never held whole.
TEST(ConvertCliTest, ALongFieldIsNeverHeldInMemory) {
  TempFolder folder;
  // The field is 256 MiB, while the limit on peak memory is 64 MiB.
  constexpr std::size_t kField = std::size_t{256} << 20;
  constexpr long kLimitKiB = 64 * 1024;
  for (const bool toFile : {true, false}) {
    const Strings arguments = toFile ? Strings{"-o", folder / "out.set"} : Strings{};
    // No semicolon follows the run of x, so its field never ends and is dropped. Only main_setting
    // and a reach the file.
    const long dropped = PeakKiB(arguments, "main_setting;a;", kField, "");
    EXPECT_GT(dropped, 0);
    EXPECT_LT(dropped, kLimitKiB) << (toFile ? "to a file" : "to standard output");
    if (toFile) {
      EXPECT_EQ(ReadFile(folder / "out.set"), "main_setting\r\na\r\n");
    }
    // The tail ends the field, and trimming removes " \r\n ". The file is then "main_setting\r\n"
    // (14 bytes), plus kField bytes of x, plus "\r\n" (2), which is kField + 16.
    const long kept = PeakKiB(arguments, "main_setting;", kField, " \r\n ;");
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kLimitKiB) << (toFile ? "to a file" : "to standard output");
    if (toFile) {
      EXPECT_EQ(testing::StatOf(folder / "out.set").st_size, off_t(kField + 16));
    }
  }
}

}  // namespace
}  // namespace setconv
