// SPDX-License-Identifier: GPL-3.0-or-later
// Writes ended by a signal at random moments, then the folder listed: the
// target is the old file or the new one, and nothing else is there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "setconv/detail/posix.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "test_support.h"

extern char** environ;

namespace setconv {
namespace {

using testing::ReadFile;
using testing::WriteFile;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// The sanitizer build runs the code many times slower: smaller writes
// there keep the kills inside them all the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int kKillsPerSignal = kSanitized ? 8 : 20;
constexpr std::size_t kWriteBytes = std::size_t{kSanitized ? 4 : 64} << 20;
constexpr char kOld[] = "old content\r\n";

// A folder on a RAM disk where there is one, as the writer syncs to disk.
class RamFolder {
 public:
  RamFolder() {
    std::string pattern =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/interrupt-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~RamFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RamFolder(const RamFolder&) = delete;
  RamFolder& operator=(const RamFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  Strings Names() const {
    Strings names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// About kWriteBytes of ordinary fields.
const std::string& LargeText() {
  static const std::string text = [] {
    std::string t = "main_setting;";
    for (int i = 0; t.size() < kWriteBytes; ++i) t += "Name" + std::to_string(i) + "=1;";
    return t;
  }();
  return text;
}

const std::string& LargeFile() {
  static const std::string file = [] {
    std::string f;
    ConvertSetText(LargeText(), f);
    return f;
  }();
  return file;
}

// Waits for the child, killed after delay unless it ended first; true when
// the signal ended it.
bool KillAfter(pid_t child, Clock::duration delay, int signalNumber) {
  std::this_thread::sleep_for(delay);
  kill(child, signalNumber);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

class InterruptedWriteTest : public ::testing::TestWithParam<int> {
 protected:
  // The target is old or new, and alone in its folder.
  void ExpectOldOrNew(const RamFolder& folder, const std::string& context) {
    EXPECT_EQ(folder.Names(), Strings{"out.set"}) << context;
    const std::string content = ReadFile(folder / "out.set");
    EXPECT_TRUE(content == kOld || content == LargeFile()) << context << ": " << content.size();
  }

  std::mt19937 random_{std::random_device{}()};
};

pid_t SpawnConverter(const std::string& input, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  std::vector<std::string> arguments{PELLAMAR_CONVERT, "-o", output};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST_P(InterruptedWriteTest, TheConverterLeavesNothingBehind) {
  const RamFolder inputs, folder;
  WriteFile(inputs / "in.txt", LargeText());
  const auto start = Clock::now();
  int status = 0;
  waitpid(SpawnConverter(inputs / "in.txt", folder / "out.set"), &status, 0);
  ASSERT_EQ(status, 0);
  const auto whole = Clock::now() - start;
  int killed = 0;
  for (int run = 0; run < kKillsPerSignal; ++run) {
    WriteFile(folder / "out.set", kOld);
    const auto delay = whole * std::uniform_real_distribution<double>(0, 0.8)(random_);
    killed += KillAfter(SpawnConverter(inputs / "in.txt", folder / "out.set"),
                        std::chrono::duration_cast<Clock::duration>(delay), GetParam());
    ExpectOldOrNew(folder, "run " + std::to_string(run));
  }
  EXPECT_GT(killed, kKillsPerSignal / 4) << "the kills came too late to test anything";
}

// The file system without unnamed files, where a named temporary file
// stands in.
class NoUnnamedFiles : public detail::Posix {
 public:
  int Openat(int folder, const char* path, int flags, mode_t mode) override {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return Posix::Openat(folder, path, flags, mode);
  }
};

// About half of kWriteBytes in lines of 32 bytes, made as they are read.
class RepeatedLines : public LineSource {
 public:
  std::size_t Count() const override { return kWriteBytes / 2 / 34; }
  std::string_view Line(std::size_t) const override { return line_; }

 private:
  std::string line_ = std::string(32, 'x');
};

// The window's write: the library in a child process.
pid_t ForkWriter(const std::string& path, bool unnamedFiles) {
  static const RepeatedLines lines;
  const pid_t child = fork();
  if (child == 0) {
    NoUnnamedFiles noUnnamed;
    RangedProgress progress;
    try {
      detail::WriteSetFile(path, lines, progress, unnamedFiles ? detail::SystemPosix() : noUnnamed);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  return child;
}

TEST_P(InterruptedWriteTest, TheLibrarysWriteLeavesNothingBehind) {
  // A SIGKILL gives no chance to remove a named temporary file: only the
  // unnamed one is safe from it.
  const std::vector<bool> kinds =
      GetParam() == SIGKILL ? std::vector<bool>{true} : std::vector<bool>{true, false};
  for (const bool unnamedFiles : kinds) {
    const RamFolder folder;
    const auto start = Clock::now();
    int status = 0;
    waitpid(ForkWriter(folder / "out.set", unnamedFiles), &status, 0);
    ASSERT_EQ(status, 0);
    const auto whole = Clock::now() - start;
    int killed = 0;
    for (int run = 0; run < kKillsPerSignal / 2; ++run) {
      WriteFile(folder / "out.set", kOld);
      const auto delay = whole * std::uniform_real_distribution<double>(0, 0.8)(random_);
      killed += KillAfter(ForkWriter(folder / "out.set", unnamedFiles),
                          std::chrono::duration_cast<Clock::duration>(delay), GetParam());
      EXPECT_EQ(folder.Names(), Strings{"out.set"})
          << (unnamedFiles ? "unnamed " : "named ") << run;
      const std::size_t size = ReadFile(folder / "out.set").size();
      EXPECT_TRUE(size == sizeof kOld - 1 || size % 34 == 0) << size;
    }
    EXPECT_GT(killed, 0) << "the kills came too late to test anything";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWriteTest,
                         ::testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                           switch (info.param) {
                             case SIGKILL:
                               return std::string("Kill");
                             case SIGTERM:
                               return std::string("Term");
                             case SIGINT:
                               return std::string("Int");
                             default:
                               return std::string("Hangup");
                           }
                         });

}  // namespace
}  // namespace setconv
