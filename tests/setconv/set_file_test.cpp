// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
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

// Exercises WriteSetFile and SetFileWriter on real files in temporary folders; Write and ErrorOf
// wrap the call, and ErrorOf turns a thrown Error into the error box text so each case compares
// one string. The tests cover the bytes and progress calls, how an existing file is replaced or
// rewritten in place through links and hard links, and that permissions, owner, ACLs and
// attributes are kept. They also cover which names are refused with which message, links planted
// in sticky folders, long paths, and /proc and /dev/fd names of open descriptors. Failures midway
// must leave the old file whole and nothing beside it; tests that need root skip themselves
// otherwise, and those that change limits or identity run in a child through RunInChild.
void Write(const std::string& path, Strings lines) {
  RangedProgress progress;
  WriteSetFile(path, VectorLines(std::move(lines)), progress);
}

// The text the error box would show for the write, or "" when it succeeds.
std::string ErrorOf(const std::string& path, Strings lines = {"alpha"}) {
  // Only setconv's Error is caught, so any other exception escapes and fails the test; an empty
  // result means the write went through.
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
  // Only the target may be in the folder, so no temporary file is left after a success.
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

// A line is blank when it holds only spaces or control bytes, as "\t\x01" shows; non-ASCII bytes
// and DEL pass through unchanged, and no lines at all give an empty file.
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
  // The bar must end at its maximum in every case, even when no line was written.
  EXPECT_EQ(progress.ShownPosition(), progress.Max());
}

// Every line, blank or not, moves the position by one: three lines give min 1, max 3, two pos 0
// calls, then pos 1 to pos 3.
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
  // An empty line list still replaces the file, leaving zero bytes rather than the old content.
  Write(path, {});
  EXPECT_EQ(ReadFile(path), "");
}

TEST(WriteSetFileTest, ReplacesALongerFileWhole) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, std::string(5000, 'x'));
  // A shorter result must not keep the tail of the 5000-byte file.
  Write(path, {"alpha"});
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

TEST(WriteSetFileTest, ANewFileGetsTheUsualPermissions) {
  TempFolder folder;
  // With umask 027, 0666 minus the umask gives 0640; the old umask is restored before the check so
  // later tests are not affected.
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
  // Mode 0604 differs from any default, so a match shows the mode was kept; the owner part runs
  // only as root, which alone can give the file to nobody.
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

  // Each write reaches the final target, with relative link texts resolved from the link's own
  // folder; the dangling link gets its target created.
  Write(folder / "second", {"alpha"});
  Write(folder / "dangling", {"beta"});

  EXPECT_EQ(ReadFile(folder / "real/target.set"), "alpha\r\n");
  EXPECT_EQ(ReadFile(folder / "real/new.set"), "beta\r\n");
  // The links themselves must stay links, not be replaced by regular files.
  EXPECT_TRUE(S_ISLNK(StatOf(folder / "second").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(folder / "dangling").st_mode));
  EXPECT_EQ(folder.Names(), (Strings{"dangling", "first", "real", "second"}));
}

TEST(WriteSetFileTest, ALinkLoopIsAnError) {
  TempFolder folder;
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  // A link pointing at itself can never be resolved, and the failure comes back as an I/O error
  // with its number.
  EXPECT_EQ(ErrorOf(folder / "loop"), "I/O error 40.");
}

TEST(WriteSetFileTest, AHardLinkedFileIsRewrittenInPlace) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  Write(path, {"alpha"});
  // The same inode shows the file was rewritten in place rather than replaced, which is what lets
  // the other name see the new bytes.
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(ReadFile(folder / "other"), "alpha\r\n");
  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set"}));
}

std::string SocketIn(const TempFolder& folder) {
  const std::string path = folder / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes at most sizeof sun_path - 1 bytes, and the zeroed struct supplies the terminating
  // zero.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Only the socket's folder entry is needed, so the descriptor is closed at once.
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
  // A missing or non-folder parent, an over-long name and the empty name give Invalid filename;
  // names that are not regular files or that end in a slash give File access denied, even when
  // nothing is there yet.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.name), c.error) << c.name;

  // None of the refusals may change an existing entry or add one.
  EXPECT_EQ(ReadFile(folder / "file.txt"), "old");
  EXPECT_TRUE(S_ISFIFO(StatOf(folder / "fifo").st_mode));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
  EXPECT_EQ(folder.Names(), (Strings{"fifo", "file.txt", "folder", "socket"}));
}

TEST(WriteSetFileTest, ALongNameStillGetsATemporaryBesideIt) {
  TempFolder folder;
  // 255 bytes is the longest name most Linux file systems allow; the write must still succeed and
  // leave a single entry.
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
    // Ignoring SIGXFSZ turns going past the file size limit into a write failure instead of ending
    // the child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    // 100000 bytes is about a tenth of the 1 MiB content, so both a replacement and a new file
    // fail midway.
    setrlimit(RLIMIT_FSIZE, &limit);
    // The two results are joined with | so they come back from the child as one string.
    return ErrorOf(path, lines) + "|" + ErrorOf(folder / "new.set", lines);
  });
  EXPECT_EQ(result.output, "I/O error 27.|I/O error 27.");
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

TEST(WriteSetFileTest, TheSinksErrorLeavesTheOldFile) {
  struct FailingProgress : RangedProgress {
    void SetPosition(std::int64_t value) override {
      // Throwing when the position reaches 2 shows that an error from the progress sink aborts the
      // write like an I/O error and discards the partial content.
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
    // Only root can give files to nobody and then become it; 0755 lets nobody enter the folder but
    // not create entries in it.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  }

  // Makes a file of the given mode owned by nobody.
  std::string NobodysFile(const std::string& name, mode_t mode) {
    const std::string path = folder_ / name;
    WriteFile(path, "old content");
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(chown(path.c_str(), testing::kNobody, testing::kNobody), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  std::string ErrorAsNobody(const std::string& path) {
    // Only the child changes identity, so the test process stays root; a failed switch shows up as
    // an unexpected message in the comparison.
    const auto result = testing::RunInChild([&] {
      if (!testing::BecomeNobody()) return std::string("cannot become nobody");
      return ErrorOf(path);
    });
    return result.output;
  }

  TempFolder folder_;
};

TEST_F(WriteSetFileAsNobodyTest, AReadOnlyFileIsRefused) {
  // A 0777 folder would let nobody create a file beside the target, so only the file's own mode
  // 0444 can cause the refusal.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
  const std::string path = NobodysFile("out.set", 0444);
  EXPECT_EQ(ErrorAsNobody(path), "File access denied.");
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder_.Names(), Strings{"out.set"});
}

TEST_F(WriteSetFileAsNobodyTest, AFolderWithoutWriteRightTakesNoNewFile) {
  // The 0755 folder from SetUp keeps nobody from creating new.set, and no partial file may appear.
  EXPECT_EQ(ErrorAsNobody(folder_ / "new.set"), "File access denied.");
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(WriteSetFileAsNobodyTest, AWritableFileInAClosedFolderIsRewrittenInPlace) {
  // Nobody cannot create anything in the 0755 folder but may write the 0644 file it owns, so the
  // write must go into the existing file.
  const std::string path = NobodysFile("out.set", 0644);
  EXPECT_EQ(ErrorAsNobody(path), "");
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
}

TEST_F(WriteSetFileAsNobodyTest, AnotherUsersFileInASharedFolderIsRewrittenInPlace) {
  // The folder is sticky and world-writable and the file is root's with mode 0666; a replacement
  // made by nobody would be owned by nobody, so an unchanged owner shows the write went in place.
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

// --- Links planted in shared folders -----------------------------------------

// In a sticky world-writable folder such as /tmp, a link is followed only
// where the kernel's protected_symlinks rule would follow it, whatever the
// machine's setting: when it belongs to the writer or to the folder's owner.
TEST(ProtectedLinksTest, ALinkPlantedByAnotherUserInASharedFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to nobody";
  TempFolder folder;
  const std::string shared = folder / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteFile(folder / "victim", "precious");
  const struct {
    std::string link;
    uid_t owner;
    bool followed;
  } cases[] = {
      {shared + "/planted", testing::kNobody, false},
      {shared + "/own", 0, true},
  };
  for (const auto& c : cases) {
    // Each link points at victim outside the shared folder; only the one owned by root, both the
    // writer and the folder's owner here, may be followed, and the link must survive either way.
    ASSERT_EQ(symlink((folder / "victim").c_str(), c.link.c_str()), 0);
    ASSERT_EQ(lchown(c.link.c_str(), c.owner, c.owner), 0);
    // As the last part and as a folder on the way.
    EXPECT_EQ(ErrorOf(c.link), c.followed ? "" : "File access denied.") << c.link;
    EXPECT_EQ(ReadFile(folder / "victim"), c.followed ? "alpha\r\n" : "precious") << c.link;
    EXPECT_TRUE(S_ISLNK(StatOf(c.link).st_mode));
    // Restores the victim so the next case starts from the same content.
    WriteFile(folder / "victim", "precious");
  }
  // A link owned by nobody is also refused when it stands for a folder on the way.
  ASSERT_EQ(symlink(folder.path().c_str(), (shared + "/folder").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/folder").c_str(), testing::kNobody, testing::kNobody), 0);
  EXPECT_EQ(ErrorOf(shared + "/folder/victim"), "File access denied.");
  EXPECT_EQ(ReadFile(folder / "victim"), "precious");

  // The folder's owner may link in it; a folder that is not sticky is not
  // protected.
  ASSERT_EQ(chown(shared.c_str(), testing::kNobody, testing::kNobody), 0);
  // Once nobody owns the shared folder, the link nobody planted there is followed.
  EXPECT_EQ(ErrorOf(shared + "/planted"), "");
  ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
  // Without the sticky bit the folder link owned by nobody is followed as well.
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  EXPECT_EQ(ErrorOf(shared + "/folder/victim"), "");
}

// --- The old file's ACL and extended attributes -----------------------------------

using Attributes = std::map<std::string, std::string>;

Attributes AttributesOf(const std::string& path) {
  Attributes attributes;
  char names[4096];
  // llistxattr fills names with zero-terminated names one after another; the loop steps past each
  // name and its zero.
  const ssize_t size = llistxattr(path.c_str(), names, sizeof names);
  // A failed or empty listing returns -1 or 0, so the loop does not run and the map stays empty.
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t length = lgetxattr(path.c_str(), names + at, value, sizeof value);
    // A value that fails to read, such as one longer than the buffer, is left out of the map.
    if (length >= 0) attributes[names + at] = std::string(value, static_cast<std::size_t>(length));
  }
  return attributes;
}

// std::system returns the wait status, which is 0 only when the shell ran the command and it
// exited with 0.
bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST(ReplacedFileTest, KeepsItsAclAttributesAndExactModeBits) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // The named user's rw widens the mask, which the mode shows as the group
  // bits: they must stay as they are, not the mask copied into plain bits.
  if (!RunCommand("setfacl -m u:nobody:rw,g::r '" + path + "' 2>/dev/null")) {
    GTEST_SKIP() << "setfacl or ACLs missing";
  }
  ASSERT_EQ(setxattr(path.c_str(), "user.note", "a note", 6, 0), 0);
  // Attributes in the trusted namespace can be set only with administrator rights.
  if (geteuid() == 0) {
    ASSERT_EQ(setxattr(path.c_str(), "trusted.origin", "x", 1, 0), 0);
  }
  const Attributes before = AttributesOf(path);
  const mode_t mode = StatOf(path).st_mode;
  ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
  const ino_t inode = StatOf(path).st_ino;

  Write(path, {"alpha"});

  EXPECT_NE(StatOf(path).st_ino, inode);  // replaced, not rewritten in place
  EXPECT_EQ(ReadFile(path), "alpha\r\n");
  // The ACL and every attribute on the new inode must equal the old ones byte for byte.
  EXPECT_EQ(AttributesOf(path), before);
  EXPECT_EQ(StatOf(path).st_mode, mode);
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

// --- Long paths ---------------------------------------------------------------

// A path of the given length in bytes: folders of 200-byte names under the
// test folder, then a file name that makes up the rest.
std::string LongPath(const TempFolder& folder, std::size_t length) {
  std::string path = folder.path();
  // Folders of 200 bytes are added while more than 301 bytes remain, so the final file name, the
  // rest less its slash, is between 100 and 300 bytes.
  while (length - path.size() > 200 + 1 + 100) {
    path += "/" + std::string(200, 'd');
    mkdir(path.c_str(), 0755);
  }
  return path + "/" + std::string(length - path.size() - 1, 'f');
}

TEST(LongPathTest, EveryPathTheSystemTakesWorksNewOrReplaced) {
  // 4095 bytes is the longest path that fits Linux's PATH_MAX of 4096 with its terminating zero.
  for (const std::size_t length : {4088u, 4090u, 4095u}) {
    TempFolder folder;
    const std::string path = LongPath(folder, length);
    ASSERT_EQ(path.size(), length);
    // The first write creates the file at full length and the second replaces it.
    EXPECT_EQ(ErrorOf(path, {"new"}), "") << length;
    EXPECT_EQ(ErrorOf(path, {"replaced"}), "") << length;
    EXPECT_EQ(ReadFile(path), "replaced\r\n") << length;
    EXPECT_EQ(StatOf(path.substr(0, path.rfind('/'))).st_nlink, 2u);  // nothing beside it
  }
}

// --- Magic links to open files ---------------------------------------------------

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  // Reading stops at end of file or on an error, and what came before is returned.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The names of open files write into them as a shell's redirection would,
// with no temporary file anywhere.
TEST(MagicLinkTest, WritesIntoTheOpenFileItNames) {
  TempFolder folder;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // /dev/fd names the pipe's write end, which cannot be replaced, so the bytes must go down the
  // pipe; closing the write end lets ReadAll see end of file.
  Write("/dev/fd/" + std::to_string(pipeFds[1]), {"into", "the pipe"});
  close(pipeFds[1]);
  EXPECT_EQ(ReadAll(pipeFds[0]), "into\r\nthe pipe\r\n");
  close(pipeFds[0]);

  // An open file that has no name any more.
  const int deleted = open((folder / "deleted").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(unlink((folder / "deleted").c_str()), 0);
  // The file has no folder entry, so the new content must go into the open file itself.
  Write("/proc/self/fd/" + std::to_string(deleted), {"kept"});
  // A zero-byte pread at offset 0 returns 0 only while the descriptor is still open and readable.
  EXPECT_EQ(pread(deleted, nullptr, 0, 0), 0);
  // Rewinds so the whole content is read whatever the descriptor's offset.
  lseek(deleted, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(deleted), "kept\r\n");
  close(deleted);

  // One opened for appending is appended to.
  WriteFile(folder / "log", "first\n");
  const int log = open((folder / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // The /proc/<pid>/fd form names the same descriptor; since it was opened with O_APPEND, the new
  // line lands after the old one.
  Write("/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(log), {"second"});
  close(log);
  EXPECT_EQ(ReadFile(folder / "log"), "first\nsecond\r\n");
  EXPECT_EQ(folder.Names(), Strings{"log"});
}

TEST(MagicLinkTest, AnotherProcessesAppendingDescriptorIsAppendedTo) {
  TempFolder folder;
  WriteFile(folder / "log", "first\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  // The child holds an appending descriptor at number 9, reports it is ready through the pipe,
  // then waits in pause until it is killed.
  if (holder == 0) {
    const int fd = open((folder / "log").c_str(), O_WRONLY | O_APPEND);
    dup2(fd, 9);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char x;
  // Blocks until the child has its descriptor, so /proc/<child>/fd/9 exists when the write starts.
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  EXPECT_EQ(ErrorOf("/proc/" + std::to_string(holder) + "/fd/9", {"second"}), "");
  // SIGKILL ends the pause, and waitpid reaps the child.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(ReadFile(folder / "log"), "first\nsecond\r\n");
  EXPECT_EQ(folder.Names(), Strings{"log"});
}

// --- Rewriting in place -------------------------------------------------------------

TEST(InPlaceTest, TheTargetIsUntouchedUntilTheNewContentIsComplete) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  // The second hard link makes the writer rewrite in place, and the lines written before Commit
  // must not reach the target yet.
  SetFileWriter writer(path);
  writer.WriteLine(std::string(200000, 'x'));
  EXPECT_EQ(ReadFile(path), "old content");  // a slow input leaves it whole meanwhile
  writer.Commit();
  // 200000 bytes of x plus \r\n give 200002 bytes, seen through the other name.
  EXPECT_EQ(ReadFile(folder / "other").size(), 200002u);
  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set"}));
}

// A small tmpfs, full before the new content has its room: the old file
// stays whole, whether the new content's own copy or the reserved space is
// what does not fit.
TEST(InPlaceTest, AFullDiskLeavesTheOldFileWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  TempFolder folder;
  const std::string disk = folder / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const struct {
    std::size_t oldSize, newSize;
  } cases[] = {{600 * 1024, 500 * 1024}, {100 * 1024, 520 * 1024}};
  for (const auto& c : cases) {
    const std::string path = disk + "/out.set";
    const std::string old(c.oldSize, 'o');
    WriteFile(path, old);
    ASSERT_EQ(link(path.c_str(), (disk + "/other").c_str()), 0);
    // newSize - 2 leaves room for the \r\n, so the new file would be exactly newSize bytes.
    EXPECT_EQ(ErrorOf(path, {std::string(c.newSize - 2, 'n')}), "I/O error 112.") << c.newSize;
    EXPECT_TRUE(ReadFile(path) == old) << c.newSize;
    // Removes both names so the next case starts on an empty disk.
    unlink((disk + "/other").c_str());
    unlink(path.c_str());
  }
  // The unmount must succeed, so the writes may leave no file open on the disk.
  EXPECT_EQ(umount(disk.c_str()), 0);
}

}  // namespace
}  // namespace setconv
