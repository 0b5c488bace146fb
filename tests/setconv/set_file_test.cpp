#include "setconv/set_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "setconv/errors.h"
#include "test_support.h"

namespace setconv {
namespace {

using testing::ReadFile;
using testing::RecordingProgress;
using testing::StatOf;
using testing::TempFolder;
using testing::VectorLines;
using testing::WriteFile;
using Strings = std::vector<std::string>;

void Write(const std::string& path, Strings lines) {
  RangedProgress progress;
  WriteSetFile(path, VectorLines(std::move(lines)), progress);
}

// The text the error box would show for the write, or "" when it succeeds.
std::string ErrorOf(const std::string& path, Strings lines = {"alpha"}) {
  try {
    Write(path, std::move(lines));
  } catch (const Error& error) {
    return ErrorBoxText(error.what());
  }
  return "";
}

struct ContentCase {
  const char* name;
  Strings lines;
  std::string file;
};

class WriteSetFileContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(WriteSetFileContentTest, WritesNonBlankLinesWithCrLf) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  Write(path, GetParam().lines);
  EXPECT_EQ(ReadFile(path), GetParam().file);
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteSetFileContentTest,
    ::testing::Values(
        ContentCase{"BlankLinesLeftOut", {"alpha", "", "   ", "beta"}, "alpha\r\nbeta\r\n"},
        ContentCase{"BlanksAroundKept", {"  alpha  "}, "  alpha  \r\n"},
        ContentCase{"ControlOnlyIsBlank", {"\t\x01", "a"}, "a\r\n"},
        ContentCase{"BytesUnchanged",
                    {"\xd0\xa1\xd0\xb5\xd1\x82=1", "x\x7f"},
                    "\xd0\xa1\xd0\xb5\xd1\x82=1\r\nx\x7f\r\n"},
        ContentCase{"AllBlank", {"", " "}, ""}, ContentCase{"NoLines", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgressCase {
  const char* name;
  Strings lines;
  Strings calls;
};

class WriteSetFileProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(WriteSetFileProgressTest, MovesFromZeroToFull) {
  TempFolder folder;
  RecordingProgress progress;
  WriteSetFile(folder / "out.set", VectorLines(GetParam().lines), progress);
  EXPECT_EQ(progress.calls, GetParam().calls);
  EXPECT_EQ(progress.ShownPosition(), progress.Max());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteSetFileProgressTest,
    ::testing::Values(
        ProgressCase{"OneLine", {"alpha"}, {"min 1", "max 1", "pos 0", "pos 0", "pos 1"}},
        ProgressCase{"ThreeLines",
                     {"a", "", "c"},
                     {"min 1", "max 3", "pos 0", "pos 0", "pos 1", "pos 2", "pos 3"}},
        ProgressCase{"AllBlank", {" ", ""}, {"min 1", "max 2", "pos 0", "pos 0", "pos 1", "pos 2"}},
        // Runs as one blank line would instead of asking for the range 1 to 0.
        ProgressCase{"NoLines", {}, {"min 1", "max 1", "pos 0", "pos 0", "pos 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteSetFileTest, AnEmptyEditorKeepsNoOldContent) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content\r\n");
  Write(path, {});
  EXPECT_EQ(ReadFile(path), "");
}

TEST(WriteSetFileTest, ReplacesALongerFileWhole) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, std::string(5000, 'x'));
  Write(path, {"alpha"});
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

TEST(WriteSetFileTest, ANewFileGetsTheUsualPermissions) {
  TempFolder folder;
  const mode_t old = umask(027);
  Write(folder / "out.set", {"alpha"});
  umask(old);
  EXPECT_EQ(StatOf(folder / "out.set").st_mode & 07777, 0640u);
}

TEST(WriteSetFileTest, AReplacedFileKeepsItsPermissionsAndOwner) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), testing::kNobody, testing::kNobody), 0);
  }
  Write(path, {"alpha"});
  const struct stat status = StatOf(path);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(status.st_uid, testing::kNobody);
    EXPECT_EQ(status.st_gid, testing::kNobody);
  }
}

TEST(WriteSetFileTest, WritesThroughSymbolicLinks) {
  TempFolder folder;
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
  WriteFile(folder / "real/target.set", "old");
  // A relative link to a relative link, then a link to a file not there yet.
  ASSERT_EQ(symlink("real/target.set", (folder / "first").c_str()), 0);
  ASSERT_EQ(symlink("first", (folder / "second").c_str()), 0);
  ASSERT_EQ(symlink((folder / "real/new.set").c_str(), (folder / "dangling").c_str()), 0);

  Write(folder / "second", {"alpha"});
  Write(folder / "dangling", {"beta"});

  EXPECT_EQ(ReadFile(folder / "real/target.set"), "alpha\r\n");
  EXPECT_EQ(ReadFile(folder / "real/new.set"), "beta\r\n");
  EXPECT_TRUE(S_ISLNK(StatOf(folder / "second").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(folder / "dangling").st_mode));
  EXPECT_EQ(folder.Names(), (Strings{"dangling", "first", "real", "second"}));
}

TEST(WriteSetFileTest, ALinkLoopIsAnError) {
  TempFolder folder;
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  EXPECT_EQ(ErrorOf(folder / "loop"), "I/O error 40.");
}

TEST(WriteSetFileTest, AHardLinkedFileIsRewrittenInPlace) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  Write(path, {"alpha"});
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(ReadFile(folder / "other"), "alpha\r\n");
  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set"}));
}

std::string SocketIn(const TempFolder& folder) {
  const std::string path = folder / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(fd);
  return path;
}

TEST(WriteSetFileTest, RefusesNamesItCannotWrite) {
  TempFolder folder;
  WriteFile(folder / "file.txt", "old");
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
  const std::string socket = SocketIn(folder);
  const struct {
    std::string name, error;
  } cases[] = {
      {folder / "missing/out.set", "Invalid filename."},
      {folder / "file.txt/out.set", "Invalid filename."},
      {folder / std::string(300, 'n'), "Invalid filename."},
      {"", "Invalid filename."},
      {folder / "folder", "File access denied."},
      {folder / "folder/", "File access denied."},
      {folder / "new/", "File access denied."},
      {folder / "fifo", "File access denied."},
      {socket, "File access denied."},
      {"/dev/null", "File access denied."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.name), c.error) << c.name;

  EXPECT_EQ(ReadFile(folder / "file.txt"), "old");
  EXPECT_TRUE(S_ISFIFO(StatOf(folder / "fifo").st_mode));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
  EXPECT_EQ(folder.Names(), (Strings{"fifo", "file.txt", "folder", "socket"}));
}

TEST(WriteSetFileTest, ALongNameStillGetsATemporaryBesideIt) {
  TempFolder folder;
  const std::string path = folder / std::string(255, 'n');
  WriteFile(path, "old");
  Write(path, {"alpha"});
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
  EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(WriteSetFileTest, AFileLimitMidwayLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  const Strings lines(20000, std::string(50, 'x'));  // about 1 MiB
  const auto result = testing::RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    return ErrorOf(path, lines) + "|" + ErrorOf(folder / "new.set", lines);
  });
  EXPECT_EQ(result.output, "I/O error 27.|I/O error 27.");
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

TEST(WriteSetFileTest, TheSinksErrorLeavesTheOldFile) {
  struct FailingProgress : RangedProgress {
    void SetPosition(std::int64_t value) override {
      if (value == 2) throw Error("stopped");
    }
  } progress;
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  EXPECT_THROW(WriteSetFile(path, VectorLines({"a", "b", "c"}), progress), Error);
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

// Refusals that root would not get, run as nobody in a child process.
class WriteSetFileAsNobodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  }

  // Makes a file of the given mode owned by nobody.
  std::string NobodysFile(const std::string& name, mode_t mode) {
    const std::string path = folder_ / name;
    WriteFile(path, "old content");
    EXPECT_EQ(chown(path.c_str(), testing::kNobody, testing::kNobody), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  std::string ErrorAsNobody(const std::string& path) {
    const auto result = testing::RunInChild([&] {
      if (!testing::BecomeNobody()) return std::string("cannot become nobody");
      return ErrorOf(path);
    });
    return result.output;
  }

  TempFolder folder_;
};

TEST_F(WriteSetFileAsNobodyTest, AReadOnlyFileIsRefused) {
  ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
  const std::string path = NobodysFile("out.set", 0444);
  EXPECT_EQ(ErrorAsNobody(path), "File access denied.");
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder_.Names(), Strings{"out.set"});
}

TEST_F(WriteSetFileAsNobodyTest, AFolderWithoutWriteRightTakesNoNewFile) {
  EXPECT_EQ(ErrorAsNobody(folder_ / "new.set"), "File access denied.");
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(WriteSetFileAsNobodyTest, AWritableFileInAClosedFolderIsRewrittenInPlace) {
  const std::string path = NobodysFile("out.set", 0644);
  EXPECT_EQ(ErrorAsNobody(path), "");
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
}

TEST_F(WriteSetFileAsNobodyTest, AnotherUsersFileInASharedFolderIsRewrittenInPlace) {
  ASSERT_EQ(chmod(folder_.path().c_str(), 01777), 0);
  const std::string path = folder_ / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const uid_t owner = StatOf(path).st_uid;
  EXPECT_EQ(ErrorAsNobody(path), "");
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
  EXPECT_EQ(StatOf(path).st_uid, owner);
  EXPECT_EQ(folder_.Names(), Strings{"out.set"});
}

}  // namespace
}  // namespace setconv
