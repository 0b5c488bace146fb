// Every failing system call on the write path, made to fail on purpose.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "setconv/detail/posix.h"
#include "setconv/errors.h"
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
  kCreate,        // creating the new file
  kOpenExisting,  // opening the existing file for writing
  kWrite,         // the nth write
  kShortWrite,    // the nth write takes half, the next finds the disk full
  kFsync,
  kClose,  // closing the written file (it is closed all the same)
  kRename,
  kFchmod,
  kFtruncate,
};

class FaultyPosix : public detail::Posix {
 public:
  FaultyPosix(Fault fault, int errnoValue, int nth = 1)
      : fault_(fault), errno_(errnoValue), nth_(nth) {}

  int Open(const char* path, int flags, mode_t mode) override {
    const bool creates = (flags & O_CREAT) != 0;
    const bool existing = !creates && (flags & O_ACCMODE) == O_WRONLY;
    if ((creates && fault_ == Fault::kCreate) || (existing && fault_ == Fault::kOpenExisting)) {
      return Fail();
    }
    return Posix::Open(path, flags, mode);
  }

  ssize_t Write(int fd, const void* data, std::size_t size) override {
    written_.insert(fd);
    ++writes_;
    if (fault_ == Fault::kWrite && writes_ == nth_) return Fail();
    if (fault_ == Fault::kShortWrite && writes_ == nth_) return Posix::Write(fd, data, size / 2);
    if (fault_ == Fault::kShortWrite && writes_ == nth_ + 1) return Fail();
    return Posix::Write(fd, data, size);
  }

  int Fsync(int fd) override { return fault_ == Fault::kFsync ? Fail() : Posix::Fsync(fd); }

  int Close(int fd) override {
    const int result = Posix::Close(fd);
    return fault_ == Fault::kClose && written_.count(fd) != 0 ? Fail() : result;
  }

  int Rename(const char* from, const char* to) override {
    return fault_ == Fault::kRename ? Fail() : Posix::Rename(from, to);
  }

  int Fchmod(int fd, mode_t mode) override {
    return fault_ == Fault::kFchmod ? Fail() : Posix::Fchmod(fd, mode);
  }

  int Ftruncate(int fd, off_t length) override {
    return fault_ == Fault::kFtruncate ? Fail() : Posix::Ftruncate(fd, length);
  }

 private:
  int Fail() {
    errno = errno_;
    return -1;
  }

  Fault fault_;
  int errno_;
  int nth_;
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

class ReplacingWriteFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReplacingWriteFaultTest, ReportsTheErrorAndLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  const std::size_t descriptors = OpenDescriptors();
  FaultyPosix posix(GetParam().fault, GetParam().errnoValue, GetParam().nth);

  EXPECT_EQ(ErrorOf(path, posix), GetParam().error);

  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(folder.Names(), Strings{"out.set"});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplacingWriteFaultTest,
    ::testing::Values(
        FaultCase{"CreateDiskFull", Fault::kCreate, ENOSPC, 1, "I/O error 112."},
        FaultCase{"CreateTooManyFiles", Fault::kCreate, EMFILE, 1, "Too many open files."},
        FaultCase{"CreateReadOnlySystem", Fault::kCreate, EROFS, 1, "File access denied."},
        FaultCase{"OpenExistingRefused", Fault::kOpenExisting, EACCES, 1, "File access denied."},
        FaultCase{"OpenExistingBusy", Fault::kOpenExisting, ETXTBSY, 1, "I/O error 26."},
        FaultCase{"FirstWrite", Fault::kWrite, ENOSPC, 1, "I/O error 112."},
        FaultCase{"ThirdWrite", Fault::kWrite, EIO, 3, "I/O error 5."},
        FaultCase{"ShortWriteThenFull", Fault::kShortWrite, ENOSPC, 2, "I/O error 112."},
        FaultCase{"Fsync", Fault::kFsync, EIO, 1, "I/O error 5."},
        FaultCase{"FsyncQuota", Fault::kFsync, EDQUOT, 1, "I/O error 112."},
        FaultCase{"Close", Fault::kClose, EIO, 1, "I/O error 5."},
        FaultCase{"Rename", Fault::kRename, EXDEV, 1, "I/O error 18."},
        FaultCase{"Fchmod", Fault::kFchmod, EPERM, 1, "File access denied."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewFileWriteFaultTest, LeavesNothingBehind) {
  for (const Fault fault : {Fault::kCreate, Fault::kWrite, Fault::kShortWrite, Fault::kFsync,
                            Fault::kClose, Fault::kRename}) {
    TempFolder folder;
    FaultyPosix posix(fault, ENOSPC);
    EXPECT_EQ(ErrorOf(folder / "new.set", posix), "I/O error 112.") << static_cast<int>(fault);
    EXPECT_TRUE(folder.Names().empty()) << static_cast<int>(fault);
  }
}

class InPlaceWriteFaultTest : public ::testing::TestWithParam<FaultCase> {};

// A hard-linked file is rewritten in place, so a failure midway costs its
// content; the failure is reported all the same and no stray file appears.
TEST_P(InPlaceWriteFaultTest, ReportsTheError) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  const std::size_t descriptors = OpenDescriptors();
  FaultyPosix posix(GetParam().fault, GetParam().errnoValue, GetParam().nth);

  EXPECT_EQ(ErrorOf(path, posix), GetParam().error);

  EXPECT_EQ(folder.Names(), (Strings{"other", "out.set"}));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InPlaceWriteFaultTest,
    ::testing::Values(FaultCase{"Truncate", Fault::kFtruncate, EIO, 1, "I/O error 5."},
                      FaultCase{"SecondWrite", Fault::kWrite, ENOSPC, 2, "I/O error 112."},
                      FaultCase{"Fsync", Fault::kFsync, EIO, 1, "I/O error 5."},
                      FaultCase{"Close", Fault::kClose, EIO, 1, "I/O error 5."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InPlaceWriteFaultTest, ATruncateThatFailsLeavesTheOldContent) {
  TempFolder folder;
  const std::string path = folder / "out.set";
  WriteFile(path, "old content");
  ASSERT_EQ(link(path.c_str(), (folder / "other").c_str()), 0);
  FaultyPosix posix(Fault::kFtruncate, EIO);
  ErrorOf(path, posix);
  EXPECT_EQ(ReadFile(path), "old content");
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
