#include "setconv/set_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <utility>

#include "setconv/detail/posix.h"
#include "setconv/errors.h"

namespace setconv {
namespace {

using detail::Posix;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit
constexpr std::size_t kMaxNameBytes = 255;
constexpr mode_t kNewFileMode = 0666;  // less the umask, which open applies
// A replacing file starts private and gets the old file's bits before it
// holds anything.
constexpr mode_t kReplacingFileMode = 0600;

[[noreturn]] void ThrowErrno(int errnoValue) { throw InOutErrorFromErrno(errnoValue); }

// Everything up to and including the last slash: "" for a bare name.
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Folder(const std::string& path) {
  const std::string prefix = FolderPrefix(path);
  return prefix.empty() ? std::string(".") : prefix;
}

// A name the system cannot create a file under: "" or one ending in a
// slash, which names a folder whether or not one exists.
void RefuseFolderName(const std::string& fileName, Posix& posix) {
  if (fileName.empty()) ThrowErrno(ENOENT);
  if (fileName.back() != '/') return;
  struct stat status;
  if (posix.Stat(fileName.c_str(), &status) == 0) {
    ThrowErrno(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
  }
  ThrowErrno(errno == ENOENT ? EISDIR : errno);
}

struct Target {
  std::string path;  // the name with its symbolic links followed
  bool exists = false;
  struct stat status {};
};

std::string LinkTarget(const std::string& link, Posix& posix) {
  char buffer[PATH_MAX];
  const ssize_t size = posix.Readlink(link.c_str(), buffer, sizeof buffer);
  if (size < 0) ThrowErrno(errno);
  if (static_cast<std::size_t>(size) == sizeof buffer) ThrowErrno(ENAMETOOLONG);
  std::string target(buffer, static_cast<std::size_t>(size));
  return target.starts_with('/') ? target : FolderPrefix(link) + target;
}

// Follows the name's links by hand rather than with realpath, which fails
// on a link to a file that does not exist yet.
Target ResolveTarget(const std::string& fileName, Posix& posix) {
  Target target{fileName};
  for (int hops = 0;; ++hops) {
    if (posix.Lstat(target.path.c_str(), &target.status) != 0) {
      // A missing folder shows when the file is created in it.
      if (errno != ENOENT) ThrowErrno(errno);
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return target;
    }
    if (hops == kMaxLinkHops) ThrowErrno(ELOOP);
    target.path = LinkTarget(target.path, posix);
  }
}

// A descriptor that is closed unless released.
class Descriptor {
 public:
  Descriptor(int fd, Posix& posix) : fd_(fd), posix_(posix) {}
  ~Descriptor() {
    if (fd_ >= 0) posix_.Close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()), posix_(other.posix_) {}
  Descriptor& operator=(Descriptor&&) = delete;

  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
  Posix& posix_;
};

// Opens an existing target for writing without truncating it: this is the
// test that the user may write it at all (a read-only file is refused, as
// it would be if it were rewritten in place), and the descriptor for a
// rewrite in place.
Descriptor OpenExisting(Target& target, Posix& posix) {
  if (S_ISDIR(target.status.st_mode)) ThrowErrno(EISDIR);
  if (!S_ISREG(target.status.st_mode)) ThrowErrno(EACCES);
  // O_NONBLOCK and O_NOFOLLOW keep a FIFO or a link that took the file's
  // place meanwhile from blocking or redirecting the write.
  Descriptor fd(
      posix.Open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0),
      posix);
  if (fd.get() < 0) ThrowErrno(errno);
  if (posix.Fstat(fd.get(), &target.status) != 0) ThrowErrno(errno);
  if (!S_ISREG(target.status.st_mode)) ThrowErrno(EACCES);
  return fd;
}

// In a sticky folder (such as /tmp) only the owner of a file, or of the
// folder, may rename another file over it.
bool FolderKeepsOwnersFiles(const Target& target, Posix& posix) {
  struct stat folder;
  if (posix.Stat(Folder(target.path).c_str(), &folder) != 0) return false;
  const uid_t self = geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && self != 0 && self != folder.st_uid &&
         self != target.status.st_uid;
}

bool MustRewriteInPlace(const Target& target, Posix& posix) {
  // Replacing one name of several would split it off from the others.
  return target.status.st_nlink > 1 || FolderKeepsOwnersFiles(target, posix);
}

struct Temporary {
  std::string path;
  int fd = -1;
  int error = 0;
};

std::string TemporaryName(const std::string& target, std::uint32_t salt) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i, salt /= 62) suffix += kDigits[salt % 62];
  const std::string prefix = FolderPrefix(target);
  // Cut a long name so that the hidden ".name.XXXXXX" still fits the
  // folder's name limit.
  const std::string base =
      target.substr(prefix.size()).substr(0, kMaxNameBytes - 1 - suffix.size());
  return prefix + "." + base + suffix;
}

// Creates the new file beside the target. Not mkstemp: it forces mode 0600,
// and a new set file should get 0666 less the umask, which only open applies
// without a racy umask() call.
Temporary CreateTemporary(const std::string& target, mode_t mode, Posix& posix) {
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temporary temporary{TemporaryName(target, static_cast<std::uint32_t>(random()))};
    temporary.fd = posix.Open(temporary.path.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (temporary.fd >= 0) return temporary;
    if (errno != EEXIST) return Temporary{{}, -1, errno};
  }
  return Temporary{{}, -1, EEXIST};
}

void CopyOwnerAndMode(int fd, const struct stat& from, Posix& posix) {
  struct stat own;
  if (posix.Fstat(fd, &own) != 0) ThrowErrno(errno);
  // The owner first: a change of owner clears the set-id bits. A user who
  // may not give the file away may still give it its group; if neither
  // works the file is the user's own, as any new file of theirs.
  if ((own.st_uid != from.st_uid || own.st_gid != from.st_gid) &&
      posix.Fchown(fd, from.st_uid, from.st_gid) != 0 && own.st_gid != from.st_gid) {
    posix.Fchown(fd, static_cast<uid_t>(-1), from.st_gid);
  }
  if (posix.Fchmod(fd, from.st_mode & 07777) != 0) ThrowErrno(errno);
}

void SyncFolder(const std::string& path, Posix& posix) {
  // Makes the rename itself durable. The new content is already on disk
  // and in place, so a failure here is no failure of the write.
  const int fd = posix.Open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  posix.Fsync(fd);
  posix.Close(fd);
}

}  // namespace

// An opened file on its way into a SetFileWriter: closed, and a temporary
// file removed, should the writer fail to take it over.
struct detail::OpenedSetFile {
  OpenedSetFile(Posix& posix, std::string target, std::string temporary, int fd)
      : posix(posix), target(std::move(target)), temporary(std::move(temporary)), fd(fd) {}
  OpenedSetFile(OpenedSetFile&& other) noexcept
      : posix(other.posix),
        target(std::move(other.target)),
        temporary(std::move(other.temporary)),
        fd(std::exchange(other.fd, -1)) {}
  OpenedSetFile& operator=(OpenedSetFile&&) = delete;
  ~OpenedSetFile() {
    if (fd < 0) return;
    posix.Close(fd);
    if (!temporary.empty()) posix.Unlink(temporary.c_str());
  }

  Posix& posix;
  std::string target;
  std::string temporary;  // empty when the file is rewritten in place
  int fd;
};

namespace {

detail::OpenedSetFile RewriteInPlace(const Target& target, Descriptor& fd, Posix& posix) {
  if (posix.Ftruncate(fd.get(), 0) != 0) ThrowErrno(errno);
  return {posix, target.path, {}, fd.release()};
}

detail::OpenedSetFile OpenSetFile(const std::string& fileName, Posix& posix) {
  RefuseFolderName(fileName, posix);
  Target target = ResolveTarget(fileName, posix);
  if (!target.exists) {
    Temporary temporary = CreateTemporary(target.path, kNewFileMode, posix);
    if (temporary.fd < 0) ThrowErrno(temporary.error);
    return {posix, target.path, temporary.path, temporary.fd};
  }
  Descriptor existing = OpenExisting(target, posix);
  if (MustRewriteInPlace(target, posix)) return RewriteInPlace(target, existing, posix);
  Temporary temporary = CreateTemporary(target.path, kReplacingFileMode, posix);
  if (temporary.error == EACCES || temporary.error == EPERM) {
    // The folder takes no new file, but the file itself may be written.
    return RewriteInPlace(target, existing, posix);
  }
  if (temporary.fd < 0) ThrowErrno(temporary.error);
  detail::OpenedSetFile opened(posix, target.path, temporary.path, temporary.fd);
  CopyOwnerAndMode(opened.fd, target.status, posix);
  return opened;
}

}  // namespace

FdOutput::FdOutput(int fd) : FdOutput(fd, detail::SystemPosix()) {}

FdOutput::FdOutput(int fd, detail::Posix& posix)
    : fd_(fd), posix_(&posix), buffer_(new char[kBufferSize]) {}

void FdOutput::Flush() {
  const std::size_t size = std::exchange(used_, 0);
  WriteOut(buffer_.get(), size);
}

void FdOutput::WriteAround(std::string_view bytes) {
  Flush();
  if (bytes.size() >= kBufferSize) {
    WriteOut(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void FdOutput::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = posix_->Write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowErrno(errno);
    // No progress at all would loop for ever; the system gives no reason.
    if (written == 0) ThrowErrno(EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

SetFileWriter::SetFileWriter(const std::string& fileName)
    : SetFileWriter(fileName, detail::SystemPosix()) {}

SetFileWriter::SetFileWriter(const std::string& fileName, detail::Posix& posix)
    : SetFileWriter(OpenSetFile(fileName, posix), posix) {}

SetFileWriter::SetFileWriter(detail::OpenedSetFile opened, detail::Posix& posix)
    : posix_(posix),
      target_(opened.target),
      temporary_(opened.temporary),
      fd_(opened.fd),
      output_(opened.fd, posix) {
  // cppcheck-suppress unreadVariable ; ~OpenedSetFile reads it
  opened.fd = -1;  // taken over
}

SetFileWriter::~SetFileWriter() {
  if (fd_ >= 0) posix_.Close(fd_);
  if (!temporary_.empty()) posix_.Unlink(temporary_.c_str());
}

void SetFileWriter::Commit() {
  output_.Flush();
  if (posix_.Fsync(fd_) != 0) ThrowErrno(errno);
  // The descriptor is gone after close whatever it answers.
  if (posix_.Close(std::exchange(fd_, -1)) != 0) ThrowErrno(errno);
  if (temporary_.empty()) return;
  if (posix_.Rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno(errno);
  temporary_.clear();
  SyncFolder(target_, posix_);
}

void WriteSetFile(const std::string& fileName, const LineSource& lines, WriteProgress& progress) {
  detail::WriteSetFile(fileName, lines, progress, detail::SystemPosix());
}

void detail::WriteSetFile(const std::string& fileName, const LineSource& lines,
                          WriteProgress& progress, Posix& posix) {
  SetFileWriter file(fileName, posix);
  const std::size_t count = lines.Count();
  // An empty source runs as one blank line would: the range 1 to 0 would be
  // refused after the file was made, and the bar could never show full.
  const std::size_t last = std::max<std::size_t>(count, 1);
  progress.SetMin(1);
  progress.SetMax(static_cast<std::int64_t>(last));
  progress.SetPosition(0);
  for (std::size_t i = 0; i <= last; ++i) {
    if (i < count) {
      const std::string_view line = lines.Line(i);
      if (!IsBlankLine(line)) file.WriteLine(line);
    }
    progress.SetPosition(static_cast<std::int64_t>(i));
  }
  file.Commit();
}

}  // namespace setconv
