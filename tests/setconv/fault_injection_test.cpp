// SPDX-License-Identifier: GPL-3.0-or-later

// Every failing system call on the write path, made to fail on purpose.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "setconv/detail/posix.h"
#include "setconv/errors.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "test_support.h"

namespace setconv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::VectorLines;
using testing::WriteFile;
using Strings = std::vector<std::string>;

enum class Fault {
  kNone,
  kCreate,        // creating the new file
  kOpenExisting,  // opening the existing file for writing
  kWrite,         // the nth write
  kShortWrite,    // the nth write takes half, the next finds the disk full
  kFsync,         // the file's flush to disk
  kFolderFsync,   // the folder's flush to disk, once the name is in place
  kClose,         // closing the written file (it is closed all the same)
  kLink,          // giving the unnamed file a name
  kRename,
  kFchmod,
  kFtruncate,
  kFallocate,  // reserving the space for a rewrite in place
  kSetxattr,   // carrying an extended attribute over
};

// The file systems the writer meets: one with unnamed files (O_TMPFILE),
// as ext4, XFS, Btrfs and tmpfs, and one without, where a named temporary
// file stands in.
enum class Folder { kUnnamedFiles, kNoUnnamedFiles };

class FaultyPosix : public detail::Posix {
 public:
  FaultyPosix(Fault fault, int errnoValue, int nth = 1, Folder folder = Folder::kUnnamedFiles)
      : fault_(fault), errno_(errnoValue), nth_(nth), folder_(folder) {}

  int Openat(int folder, const char* path, int flags, mode_t mode) override {
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (unnamed && folder_ == Folder::kNoUnnamedFiles) {
      errno = EOPNOTSUPP;
      return -1;
    }
    const bool creates = (flags & O_CREAT) != 0 || unnamed;
    const bool existing = !creates && (flags & O_ACCMODE) == O_WRONLY;
    if ((creates && fault_ == Fault::kCreate) || (existing && fault_ == Fault::kOpenExisting)) {
      return Fail();
    }
    return Posix::Openat(folder, path, flags, mode);
  }

  ssize_t Write(int fd, const void* data, std::size_t size) override {
    written_.insert(fd);
    ++writes_;
    if (fault_ == Fault::kWrite && writes_ == nth_) return Fail();
    if (fault_ == Fault::kShortWrite && writes_ == nth_) return Posix::Write(fd, data, size / 2);
    if (fault_ == Fault::kShortWrite && writes_ == nth_ + 1) return Fail();
    return Posix::Write(fd, data, size);
  }

  int Fsync(int fd) override {
    struct stat status {};
    Posix::Fstat(fd, &status);
    const Fault fault = S_ISDIR(status.st_mode) ? Fault::kFolderFsync : Fault::kFsync;
    return fault_ == fault ? Fail() : Posix::Fsync(fd);
  }

  int Close(int fd) override {
    const int result = Posix::Close(fd);
    return fault_ == Fault::kClose && written_.count(fd) != 0 ? Fail() : result;
  }

  int Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
    return fault_ == Fault::kLink ? Fail() : Posix::Linkat(fromFolder, from, toFolder, to, flags);
  }

  int Renameat(int fromFolder, const char* from, int toFolder, const char* to) override {
    return fault_ == Fault::kRename ? Fail() : Posix::Renameat(fromFolder, from, toFolder, to);
  }

  int Fchmod(int fd, mode_t mode) override {
    return fault_ == Fault::kFchmod ? Fail() : Posix::Fchmod(fd, mode);
  }

  int Ftruncate(int fd, off_t length) override {
    return fault_ == Fault::kFtruncate ? Fail() : Posix::Ftruncate(fd, length);
  }

  int Fallocate(int fd, int mode, off_t offset, off_t length) override {
    return fault_ == Fault::kFallocate ? Fail() : Posix::Fallocate(fd, mode, offset, length);
  }

  int Fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) override {
    return fault_ == Fault::kSetxattr ? Fail() : Posix::Fsetxattr(fd, name, value, size, flags);
  }

 private:
  int Fail() {
    errno = errno_;
    return -1;
  }

  Fault fault_;
  int errno_;
  int nth_;
  Folder folder_;
  int writes_ = 0;
  std::set<int> written_;
};

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
}

// About 300 KiB, so the output goes out in several writes.
const VectorLines& ManyLines() {
  static const VectorLines lines(Strings(3000, std::string(100, 'x')));
  return lines;
}

std::string ErrorOf(const std::string& path, detail::Posix& posix) {
  RangedProgress progress;
  try {
    detail::WriteSetFile(path, ManyLines(), progress, posix);
  } catch (const Error& error) {
    return ErrorBoxText(error.what());
  }
  return "";
}

struct FaultCase {
  const char* name;
  Fault fault;
  int errnoValue;
  int nth;
  const char* error;
};

std::string FolderName(Folder folder) {
  return folder == Folder::kUnnamedFiles ? "UnnamedFiles" : "NoUnnamedFiles";
}

class ReplacingWriteFaultTest : public ::testing::TestWithParam<std::tuple<FaultCase, Folder>> {};

TEST_P(ReplacingWriteFaultTest, ReportsTheErrorAndLeavesTheOldFile) {
  const auto& [fault, folderKind] = GetParam();
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  const std::size_t descriptors = OpenDescriptors();
  FaultyPosix posix(fault.fault, fault.errnoValue, fault.nth, folderKind);

  EXPECT_EQ(ErrorOf(path, posix), fault.error);

  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplacingWriteFaultTest,
    ::testing::Combine(
        ::testing::Values(
            FaultCase{"CreateDiskFull", Fault::kCreate, ENOSPC, 1, "I/O error 112."},
            FaultCase{"CreateTooManyFiles", Fault::kCreate, EMFILE, 1, "Too many open files."},
            FaultCase{"CreateReadOnlySystem", Fault::kCreate, EROFS, 1, "File access denied."},
            FaultCase{"OpenExistingRefused", Fault::kOpenExisting, EACCES, 1,
                      "File access denied."},
            FaultCase{"OpenExistingBusy", Fault::kOpenExisting, ETXTBSY, 1, "I/O error 26."},
            FaultCase{"FirstWrite", Fault::kWrite, ENOSPC, 1, "I/O error 112."},
            FaultCase{"ThirdWrite", Fault::kWrite, EIO, 3, "I/O error 5."},
            FaultCase{"ShortWriteThenFull", Fault::kShortWrite, ENOSPC, 2, "I/O error 112."},
            FaultCase{"Fsync", Fault::kFsync, EIO, 1, "I/O error 5."},
            FaultCase{"FsyncQuota", Fault::kFsync, EDQUOT, 1, "I/O error 112."},
            FaultCase{"Close", Fault::kClose, EIO, 1, "I/O error 5."},
            FaultCase{"Rename", Fault::kRename, EXDEV, 1, "I/O error 18."},
            FaultCase{"Fchmod", Fault::kFchmod, EPERM, 1, "File access denied."}),
        ::testing::Values(Folder::kUnnamedFiles, Folder::kNoUnnamedFiles)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + FolderName(std::get<1>(info.param));
    });

TEST(ReplacingWriteFaultTest, ALinkThatFailsLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  FaultyPosix posix(Fault::kLink, ENOSPC);
  EXPECT_EQ(ErrorOf(path, posix), "I/O error 112.");
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

TEST(NewFileWriteFaultTest, LeavesNothingBehind) {
  for (const Folder folderKind : {Folder::kUnnamedFiles, Folder::kNoUnnamedFiles}) {
    for (const Fault fault : {Fault::kCreate, Fault::kWrite, Fault::kShortWrite, Fault::kFsync,
                              Fault::kClose, Fault::kLink, Fault::kRename}) {
      if (fault == Fault::kLink && folderKind == Folder::kNoUnnamedFiles) continue;
      if (fault == Fault::kRename && folderKind == Folder::kUnnamedFiles) continue;
      TempFolder folder;
      FaultyPosix posix(fault, ENOSPC, 1, folderKind);
      const std::string context = FolderName(folderKind) + " " + std::to_string(int(fault));
      EXPECT_EQ(ErrorOf(folder / "new.set", posix), "I/O error 112.") << context;
      EXPECT_TRUE(folder.Names().empty()) << context;
    }
  }
}

// The name is in place once the folder is synced, but a failure there may
// lose it: it is reported. A file system that cannot sync a folder says so
// with EINVAL, which is no failure.
TEST(FolderSyncTest, ARealFailureIsReportedAndNotSupportedIsNot) {
  for (const Folder folderKind : {Folder::kUnnamedFiles, Folder::kNoUnnamedFiles}) {
    TempFolder folder;
    FaultyPosix failing(Fault::kFolderFsync, EIO, 1, folderKind);
    EXPECT_EQ(ErrorOf(folder / "a.set", failing), "I/O error 5.") << FolderName(folderKind);
    FaultyPosix unsupported(Fault::kFolderFsync, EINVAL, 1, folderKind);
    EXPECT_EQ(ErrorOf(folder / "b.set", unsupported), "") << FolderName(folderKind);
    EXPECT_EQ(folder.Names(), (Strings{"a.set", "b.set"}));
  }
}

// A hard-linked file is rewritten in place. Its new content is complete in
// an unnamed file first and the space reserved, so every failure up to the
// copy leaves the old content; one after it is reported all the same.
struct InPlaceCase {
  const char* name;
  Fault fault;
  int errnoValue;
  int nth;
  const char* error;
  bool keepsOldContent;
};

class InPlaceWriteFaultTest : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceWriteFaultTest, ReportsTheError) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  const std::size_t descriptors = OpenDescriptors();
  FaultyPosix posix(GetParam().fault, GetParam().errnoValue, GetParam().nth);

  EXPECT_EQ(ErrorOf(path, posix), GetParam().error);

  if (GetParam().keepsOldContent) {
    EXPECT_EQ(ReadFile(path), "old content");
  }
  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set"}));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InPlaceWriteFaultTest,
    ::testing::Values(
        InPlaceCase{"ScratchFileWrite", Fault::kWrite, ENOSPC, 2, "I/O error 112.", true},
        InPlaceCase{"ScratchFileCreate", Fault::kCreate, EMFILE, 1, "Too many open files.", true},
        InPlaceCase{"DiskFull", Fault::kFallocate, ENOSPC, 1, "I/O error 112.", true},
        InPlaceCase{"Truncate", Fault::kFtruncate, EIO, 1, "I/O error 5.", false},
        InPlaceCase{"CopyWrite", Fault::kWrite, EIO, 7, "I/O error 5.", false},
        InPlaceCase{"Fsync", Fault::kFsync, EIO, 1, "I/O error 5.", false},
        InPlaceCase{"Close", Fault::kClose, EIO, 1, "I/O error 5.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the new file cannot take the old one's extended attributes (the
// file system refuses them), the file is rewritten in place and keeps them.
TEST(AttributesFaultTest, AttributesTheNewFileRefusesMeanARewriteInPlace) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  if (setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes";
  }
  const ino_t inode = testing::StatOf(path).st_ino;
  for (const Folder folderKind : {Folder::kUnnamedFiles, Folder::kNoUnnamedFiles}) {
    FaultyPosix posix(Fault::kSetxattr, EOPNOTSUPP, 1, folderKind);
    EXPECT_EQ(ErrorOf(path, posix), "") << FolderName(folderKind);
    EXPECT_EQ(testing::StatOf(path).st_ino, inode);
    EXPECT_EQ(ReadFile(path).size(), 3000u * 102u);
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(folder.Names(), Strings{"out.set"});
  }
}

// Where no folder takes a scratch file at all (a read-only /tmp, a folder
// without write right), the work is still done: tentative bytes stay in
// memory, and a file to rewrite in place is written directly.
TEST(NoScratchFileTest, TheWorkIsStillDone) {
  TempFolder folder;
  FaultyPosix posix(Fault::kCreate, EACCES);
  const std::string text = "main_setting;" + std::string(200000, 'x') + ";tail";
  const int fd = open((folder / "stream").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  {
    FdOutput output(fd, posix, false, 1024);
    SetTextConverter converter(output);
    converter.Feed(text);
    converter.Finish();
    output.Flush();
  }
  close(fd);
  std::string expected;
  ConvertSetText(text, expected);
  EXPECT_TRUE(ReadFile(folder / "stream") == expected);

  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  EXPECT_EQ(ErrorOf(path, posix), "");
  EXPECT_EQ(ReadFile(folder / "other").size(), 3000u * 102u);
  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set", "stream"}));
}

// Writes that take a little at a time, or are interrupted, are resumed.
class TrickleWrites : public detail::Posix {
 public:
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (++calls_ % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return Posix::Write(fd, data, std::min<std::size_t>(size, 1000));
  }

 private:
  int calls_ = 0;
};

TEST(TrickleWritesTest, EveryByteArrives) {
  TempFolder folder;
  TrickleWrites posix;
  EXPECT_EQ(ErrorOf(folder / "out.set", posix), "");
  EXPECT_EQ(ReadFile(folder / "out.set").size(), 3000u * 102u);
}

TEST(SetFileWriterTest, WithoutCommitTheOldFileStays) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  {
    SetFileWriter writer(path);
    writer.WriteLine("alpha");
  }
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
}

}  // namespace
}  // namespace setconv
