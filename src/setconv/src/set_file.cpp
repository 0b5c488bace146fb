// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "named_temporary.h"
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
constexpr std::size_t kCopyChunk = std::size_t{64} * 1024;

[[noreturn]] void ThrowErrno(int errnoValue) { throw InOutErrorFromErrno(errnoValue); }

// A descriptor that is closed unless released.
class Descriptor {
 public:
  Descriptor(int fd, Posix& posix) : fd_(fd), posix_(&posix) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()), posix_(other.posix_) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.release();
      posix_ = other.posix_;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void Reset() noexcept {
    if (fd_ >= 0) posix_->Close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
  Posix* posix_;
};

Descriptor OpenOrThrow(int folder, const char* path, int flags, Posix& posix) {
  Descriptor fd(posix.Openat(folder, path, flags | O_CLOEXEC, 0), posix);
  if (!fd) ThrowErrno(errno);
  return fd;
}

struct stat StatOf(const Descriptor& fd, Posix& posix) {
  struct stat status {};
  if (posix.Fstat(fd.get(), &status) != 0) ThrowErrno(errno);
  return status;
}

// --- The name, resolved one folder at a time --------------------------------

struct Resolved {
  Descriptor folder;  // an O_PATH descriptor of the folder that holds name
  std::string name;
  std::optional<struct stat> existing;  // the file's status, when it is there
  Descriptor magic;                     // the open file that a magic link named, if one did
};

// The path's parts in order, "." and empty ones left out.
std::vector<std::string> PartsOf(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return parts;
}

// Puts the path's parts in front of the ones still to walk, which are kept
// last first.
void PushParts(std::vector<std::string>& toWalk, std::string_view path) {
  std::vector<std::string> parts = PartsOf(path);
  toWalk.insert(toWalk.end(), std::make_move_iterator(parts.rbegin()),
                std::make_move_iterator(parts.rend()));
}

// A name that can only be a folder: "dir/", "dir/.", "dir/..".
bool NamesAFolder(std::string_view path) {
  return path.ends_with('/') || path == "." || path == ".." || path.ends_with("/.") ||
         path.ends_with("/..");
}

bool IsProcFolder(const Descriptor& folder, Posix& posix) {
  struct statfs status {};
  return posix.Fstatfs(folder.get(), &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

std::string LinkText(const Descriptor& link, Posix& posix) {
  char buffer[PATH_MAX];
  const ssize_t size = posix.Readlinkat(link.get(), "", buffer, sizeof buffer);
  if (size < 0) ThrowErrno(errno);
  if (static_cast<std::size_t>(size) == sizeof buffer) ThrowErrno(ENAMETOOLONG);
  return std::string(buffer, static_cast<std::size_t>(size));
}

// The kernel's protected_symlinks rule, whatever the machine's setting: in
// a sticky world-writable folder another user may plant a link where a
// victim expects a file, so a link there is followed only when it belongs
// to the follower or to the folder's owner.
void RefuseProtectedLink(const Descriptor& folder, const struct stat& link, Posix& posix) {
  const struct stat status = StatOf(folder, posix);
  const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  if (shared && link.st_uid != geteuid() && link.st_uid != status.st_uid) ThrowErrno(EACCES);
}

// True when the /proc folder is this process's own fd folder.
bool IsOwnDescriptorFolder(const Descriptor& folder, Posix& posix) {
  struct stat own {};
  const struct stat status = StatOf(folder, posix);
  return posix.Fstatat(AT_FDCWD, "/proc/self/fd", &own, 0) == 0 && own.st_dev == status.st_dev &&
         own.st_ino == status.st_ino;
}

std::optional<int> DescriptorNumber(const std::string& name) {
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::atoi(name.c_str());
}

// Whether another process opened its descriptor for appending, from the
// "flags:" line of /proc/PID/fdinfo/N.
bool OpenedForAppending(const Descriptor& fdFolder, const std::string& name, Posix& posix) {
  const std::string info = "../fdinfo/" + name;
  const Descriptor fd(posix.Openat(fdFolder.get(), info.c_str(), O_RDONLY | O_CLOEXEC, 0), posix);
  if (!fd) return false;
  char text[512];
  const ssize_t size = posix.Pread(fd.get(), text, sizeof text - 1, 0);
  if (size <= 0) return false;
  const std::string_view view(text, static_cast<std::size_t>(size));
  const std::size_t at = view.find("flags:");
  if (at == std::string_view::npos) return false;
  text[size] = '\0';
  const unsigned long flags = std::strtoul(text + at + 6, nullptr, 8);
  return (flags & O_APPEND) != 0;
}

// The open file that a link of a /proc fd folder names, opened for writing
// as a shell's redirection would: one of our own descriptors is written at
// its own offset (a ">> log" of ours appends), another process's file is
// opened anew, appending where that process appends, else from its start.
Descriptor OpenMagicLink(const Descriptor& folder, const std::string& name, Posix& posix) {
  const std::optional<int> number = DescriptorNumber(name);
  if (number && IsOwnDescriptorFolder(folder, posix)) {
    const int flags = fcntl(*number, F_GETFL);
    if (flags < 0) ThrowErrno(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) ThrowErrno(EACCES);
    Descriptor fd(fcntl(*number, F_DUPFD_CLOEXEC, 0), posix);
    if (!fd) ThrowErrno(errno);
    return fd;
  }
  const int mode = OpenedForAppending(folder, name, posix) ? O_APPEND : O_TRUNC;
  return OpenOrThrow(folder.get(), name.c_str(), O_WRONLY | O_NOCTTY | mode, posix);
}

// Walks the name with O_PATH descriptors and O_NOFOLLOW, following each
// symbolic link by hand after the protection rule, so that the kernel does
// every lookup and no part can be swapped between a check and its use. A
// path of any length the system accepts works, as no call sees it whole.
Resolved Resolve(const std::string& fileName, Posix& posix) {
  if (fileName.empty()) ThrowErrno(ENOENT);
  bool mustBeFolder = NamesAFolder(fileName);
  std::vector<std::string> toWalk;
  PushParts(toWalk, fileName);
  Descriptor folder =
      OpenOrThrow(AT_FDCWD, fileName.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY, posix);
  if (toWalk.empty()) ThrowErrno(EISDIR);
  for (int hops = 0;;) {
    const std::string part = std::move(toWalk.back());
    toWalk.pop_back();
    const bool last = toWalk.empty();
    if (part == "..") {
      folder = OpenOrThrow(folder.get(), "..", O_PATH | O_DIRECTORY, posix);
      if (last) ThrowErrno(EISDIR);
      continue;
    }
    Descriptor entry(posix.Openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0),
                     posix);
    if (!entry) {
      if (errno != ENOENT || !last) ThrowErrno(errno);
      if (mustBeFolder) ThrowErrno(EISDIR);
      return Resolved{std::move(folder), part, std::nullopt, Descriptor(-1, posix)};
    }
    const struct stat status = StatOf(entry, posix);
    if (S_ISLNK(status.st_mode) && IsProcFolder(folder, posix)) {
      // /proc's links are the kernel's own: /proc/self to a number, the fd
      // folder's ones to open files that have no path at all.
      if (last && !mustBeFolder) {
        Descriptor magic = OpenMagicLink(folder, part, posix);
        return Resolved{std::move(folder), part, std::nullopt, std::move(magic)};
      }
      folder = OpenOrThrow(folder.get(), part.c_str(), O_PATH | O_DIRECTORY, posix);
      if (last) ThrowErrno(EISDIR);
      continue;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++hops > kMaxLinkHops) ThrowErrno(ELOOP);
      RefuseProtectedLink(folder, status, posix);
      const std::string target = LinkText(entry, posix);
      if (target.starts_with('/')) folder = OpenOrThrow(AT_FDCWD, "/", O_PATH | O_DIRECTORY, posix);
      if (last && NamesAFolder(target)) mustBeFolder = true;
      PushParts(toWalk, target);
      if (toWalk.empty()) ThrowErrno(EISDIR);
      continue;
    }
    if (last) {
      if (mustBeFolder) ThrowErrno(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
      return Resolved{std::move(folder), part, status, Descriptor(-1, posix)};
    }
    if (!S_ISDIR(status.st_mode)) ThrowErrno(ENOTDIR);
    folder = std::move(entry);
  }
}

// --- New files ----------------------------------------------------------------

std::size_t NameLimit(int folder, Posix& posix) {
  struct statfs status {};
  if (posix.Fstatfs(folder, &status) != 0 || status.f_namelen <= 0) return kMaxNameBytes;
  return std::min(kMaxNameBytes, static_cast<std::size_t>(status.f_namelen));
}

// ".name.XXXXXX", the name cut so that the whole fits the folder's limit.
std::string TemporaryName(const std::string& name, std::uint32_t salt, std::size_t limit) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i, salt /= 62) suffix += kDigits[salt % 62];
  const std::size_t keep = limit > 1 + suffix.size() ? limit - 1 - suffix.size() : 0;
  std::string temporary = ".";
  temporary.append(name, 0, keep);
  return temporary + suffix;
}

std::uint32_t RandomSalt() {
  static std::mt19937 random(std::random_device{}());
  return static_cast<std::uint32_t>(random());
}

// An unnamed file in the folder: it has no name until it is linked in, so
// that nothing is left on disk should the process die first. -1 and errno
// when the folder or its file system takes none. Linking it in goes through
// /proc/self/fd, which must be there.
int OpenUnnamed(int folder, int access, mode_t mode, Posix& posix) {
  const int fd = posix.Openat(folder, ".", O_TMPFILE | access | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat status {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (posix.Fstatat(AT_FDCWD, self.c_str(), &status, 0) != 0) {
    posix.Close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

// The answers of O_TMPFILE from a file system, or a kernel, without it.
bool TakesNoUnnamedFile(int errnoValue) {
  return errnoValue == EOPNOTSUPP || errnoValue == EISDIR || errnoValue == EINVAL;
}

struct NamedFile {
  int fd = -1;
  std::string name;
  int error = 0;
};

// Creates a new file of a fresh hidden name beside name. Not mkstemp: it
// forces mode 0600, and a new set file should get 0666 less the umask,
// which only open applies without a racy umask() call. Called with the
// cleanup signals blocked, so that the name is guarded from its first
// moment.
NamedFile CreateNamed(int folder, const std::string& name, int access, mode_t mode, Posix& posix) {
  const std::size_t limit = NameLimit(folder, posix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    NamedFile file{-1, TemporaryName(name, RandomSalt(), limit)};
    file.fd = posix.Openat(folder, file.name.c_str(),
                           access | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (file.fd >= 0) return file;
    if (errno != EEXIST) return NamedFile{-1, {}, errno};
  }
  return NamedFile{-1, {}, EEXIST};
}

// A file for bytes that are read back and never named: unnamed in folder
// where it can be, else in the temporary folder, else a named one there
// that is unlinked at once.
Descriptor OpenScratch(std::optional<int> folder, Posix& posix) {
  if (folder) {
    Descriptor fd(OpenUnnamed(*folder, O_RDWR, kReplacingFileMode, posix), posix);
    if (fd) return fd;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  Descriptor scratchFolder(
      posix.Openat(AT_FDCWD, tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : P_tmpdir,
                   O_PATH | O_DIRECTORY | O_CLOEXEC, 0),
      posix);
  if (!scratchFolder) ThrowErrno(errno);
  Descriptor fd(OpenUnnamed(scratchFolder.get(), O_RDWR, kReplacingFileMode, posix), posix);
  if (fd || !TakesNoUnnamedFile(errno)) {
    if (!fd) ThrowErrno(errno);
    return fd;
  }
  const detail::CleanupSignalsBlocked blocked;
  const NamedFile named =
      CreateNamed(scratchFolder.get(), "pellamar", O_RDWR, kReplacingFileMode, posix);
  if (named.fd < 0) ThrowErrno(named.error);
  posix.Unlinkat(scratchFolder.get(), named.name.c_str(), 0);
  return Descriptor(named.fd, posix);
}

// The scratch file's failure is a refusal of the folders, not a failure
// of the system (a full disk, no descriptor left).
bool NoFolderTakesFiles(const InOutError& error) {
  switch (error.errnoValue()) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

// --- Carrying the old file's attributes over -----------------------------------

void CopyOwner(int fd, const struct stat& from, Posix& posix) {
  struct stat own {};
  if (posix.Fstat(fd, &own) != 0) ThrowErrno(errno);
  // A user who may not give the file away may still give it its group; if
  // neither works the file is the user's own, as any new file of theirs.
  if ((own.st_uid != from.st_uid || own.st_gid != from.st_gid) &&
      posix.Fchown(fd, from.st_uid, from.st_gid) != 0 && own.st_gid != from.st_gid) {
    posix.Fchown(fd, static_cast<uid_t>(-1), from.st_gid);
  }
}

std::vector<char> AttributeNames(int fd, Posix& posix) {
  for (;;) {
    const ssize_t size = posix.Flistxattr(fd, nullptr, 0);
    if (size < 0 && errno == EOPNOTSUPP) return {};
    if (size < 0) ThrowErrno(errno);
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = posix.Flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) ThrowErrno(errno);  // grew meanwhile: again
  }
}

enum class Carried { kYes, kSkipped, kRefused };

Carried CopyAttribute(int from, int to, const char* name, Posix& posix) {
  std::vector<char> value;
  for (;;) {
    const ssize_t size = posix.Fgetxattr(from, name, nullptr, 0);
    if (size < 0 && errno == ENODATA) return Carried::kSkipped;
    if (size < 0 && (errno == EACCES || errno == EPERM)) return Carried::kRefused;
    if (size < 0) ThrowErrno(errno);
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = posix.Fgetxattr(from, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) ThrowErrno(errno);
  }
  if (posix.Fsetxattr(to, name, value.data(), value.size(), 0) == 0) return Carried::kYes;
  const int error = errno;
  // security.* are the system's labels: the new file has its own where this
  // process may not set the old one.
  if (std::string_view(name).starts_with("security.") && (error == EPERM || error == EACCES)) {
    return Carried::kSkipped;
  }
  if (error == EOPNOTSUPP || error == EPERM || error == EACCES || error == ENOSPC ||
      error == E2BIG || error == ERANGE) {
    return Carried::kRefused;
  }
  ThrowErrno(error);
}

// The access ACL (system.posix_acl_access) and every other extended
// attribute; false when the new file cannot take one of them.
bool CopyAttributes(int from, int to, Posix& posix) {
  const std::vector<char> names = AttributeNames(from, posix);
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::size_t length = std::string_view(name, names.size() - at).find('\0');
    if (length == std::string_view::npos) break;
    if (CopyAttribute(from, to, name, posix) == Carried::kRefused) return false;
    at += length + 1;
  }
  return true;
}

// Owner first (a change of owner clears the set-id bits), then the
// attributes, the ACL among them, then the mode bits exactly: after the ACL,
// so that its mask and the group bits agree as they did in the old file.
bool CarryOver(int from, int to, const struct stat& old, Posix& posix) {
  CopyOwner(to, old, posix);
  if (!CopyAttributes(from, to, posix)) return false;
  if (posix.Fchmod(to, old.st_mode & 07777) != 0) ThrowErrno(errno);
  return true;
}

// --- Putting the file in place --------------------------------------------------

// Makes the new name durable. A file system that cannot sync a folder says
// so with EINVAL; a real failure (EIO) means the name may be lost.
void SyncFolder(int folder, Posix& posix) {
  const Descriptor fd(posix.Openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), posix);
  if (!fd) return;  // a folder we may not read has no descriptor to sync
  if (posix.Fsync(fd.get()) != 0 && errno != EINVAL && errno != EOPNOTSUPP) ThrowErrno(errno);
}

void WriteAll(int fd, const char* data, std::size_t size, Posix& posix) {
  while (size > 0) {
    const ssize_t written = posix.Write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowErrno(errno);
    // No progress at all would loop for ever; the system gives no reason.
    if (written == 0) ThrowErrno(EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Copies size bytes from the start of one file to the other's offset.
void CopyBytes(int from, int to, std::uint64_t size, Posix& posix) {
  const auto buffer = std::make_unique<char[]>(kCopyChunk);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - at));
    const ssize_t got = posix.Pread(from, buffer.get(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno);
    if (got == 0) ThrowErrno(EIO);  // the file is shorter than what was written to it
    WriteAll(to, buffer.get(), static_cast<std::size_t>(got), posix);
    at += static_cast<std::uint64_t>(got);
  }
}

enum class Kind {
  kUnnamed,          // an unnamed file in the folder, linked in at the end
  kNamed,            // a hidden named file in the folder, renamed at the end
  kInPlace,          // a scratch file, copied over the target at the end
  kDirectlyInPlace,  // the target itself, where no scratch file can be had
  kMagic,            // an open file that a magic link named
};

}  // namespace

// An opened set file: closed, and a named temporary file removed, unless
// Commit put it in place.
struct detail::OpenedSetFile {
  OpenedSetFile(Posix& posix, Descriptor folder, std::string name)
      : posix(posix), folder(std::move(folder)), name(std::move(name)) {}
  ~OpenedSetFile() { DropTemporary(); }
  OpenedSetFile(const OpenedSetFile&) = delete;
  OpenedSetFile& operator=(const OpenedSetFile&) = delete;

  void DropTemporary() noexcept {
    if (temporary.empty()) return;
    guard.reset();
    posix.Unlinkat(folder.get(), temporary.c_str(), 0);
    temporary.clear();
  }

  void Commit(std::uint64_t size);

  Posix& posix;
  Kind kind = Kind::kUnnamed;
  Descriptor folder;
  std::string name;
  bool replacing = false;
  Descriptor fd{-1, posix};      // where the bytes go
  Descriptor target{-1, posix};  // in place: the target opened for writing
  std::string temporary;         // a named temporary file's name in folder
  std::optional<detail::NamedTemporaryGuard> guard;

 private:
  void LinkIn();
  void RenameIn(const std::string& from);
  void CopyInPlace(std::uint64_t size);
};

namespace {

using detail::OpenedSetFile;

// The new file in the folder: unnamed where the file system allows, else
// named and guarded. 0, or the errno of the failure.
int CreateNewFile(OpenedSetFile& file, mode_t mode) {
  const int fd = OpenUnnamed(file.folder.get(), O_WRONLY, mode, file.posix);
  const int error = fd >= 0 ? 0 : errno;
  if (fd >= 0 || !TakesNoUnnamedFile(error)) {
    file.fd = Descriptor(fd, file.posix);
    file.kind = Kind::kUnnamed;
    return error;
  }
  const detail::CleanupSignalsBlocked blocked;
  NamedFile named = CreateNamed(file.folder.get(), file.name, O_WRONLY, mode, file.posix);
  if (named.fd < 0) return named.error;
  file.guard.emplace(file.folder.get(), named.name);
  file.fd = Descriptor(named.fd, file.posix);
  file.temporary = std::move(named.name);
  file.kind = Kind::kNamed;
  return 0;
}

// Opens an existing target for writing without truncating it: this is the
// test that the user may write it at all (a read-only file is refused, as
// it would be if it were rewritten in place), and the descriptor for a
// rewrite in place.
Descriptor OpenExisting(const OpenedSetFile& file, const struct stat& status, struct stat& opened) {
  if (S_ISDIR(status.st_mode)) ThrowErrno(EISDIR);
  if (!S_ISREG(status.st_mode)) ThrowErrno(EACCES);
  // O_NONBLOCK and O_NOFOLLOW keep a FIFO or a link that took the file's
  // place meanwhile from blocking or redirecting the write.
  Descriptor fd = OpenOrThrow(file.folder.get(), file.name.c_str(),
                              O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, file.posix);
  opened = StatOf(fd, file.posix);
  if (!S_ISREG(opened.st_mode)) ThrowErrno(EACCES);
  return fd;
}

bool MustRewriteInPlace(const OpenedSetFile& file, const struct stat& status) {
  // Replacing one name of several would split it off from the others.
  if (status.st_nlink > 1) return true;
  // In a sticky folder (such as /tmp) only the owner of a file, or of the
  // folder, may rename another file over it.
  const struct stat folder = StatOf(file.folder, file.posix);
  const uid_t self = geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && self != 0 && self != folder.st_uid &&
         self != status.st_uid;
}

void RewriteInPlace(OpenedSetFile& file, Descriptor existing, bool folderTakesFiles) {
  file.DropTemporary();
  file.kind = Kind::kInPlace;
  try {
    file.fd = OpenScratch(folderTakesFiles ? std::optional<int>(file.folder.get()) : std::nullopt,
                          file.posix);
    file.target = std::move(existing);
  } catch (const InOutError& error) {
    // No folder takes a scratch file: the target is written directly, as
    // the only way left to write it at all.
    if (!NoFolderTakesFiles(error)) throw;
    if (file.posix.Ftruncate(existing.get(), 0) != 0) ThrowErrno(errno);
    file.kind = Kind::kDirectlyInPlace;
    file.fd = std::move(existing);
  }
}

std::unique_ptr<OpenedSetFile> OpenSetFile(const std::string& fileName, Posix& posix) {
  Resolved resolved = Resolve(fileName, posix);
  auto file = std::make_unique<OpenedSetFile>(posix, std::move(resolved.folder), resolved.name);
  if (resolved.magic) {
    file->kind = Kind::kMagic;
    file->fd = std::move(resolved.magic);
    return file;
  }
  if (!resolved.existing) {
    if (const int error = CreateNewFile(*file, kNewFileMode)) ThrowErrno(error);
    return file;
  }
  file->replacing = true;
  struct stat status {};
  Descriptor existing = OpenExisting(*file, *resolved.existing, status);
  if (MustRewriteInPlace(*file, status)) {
    RewriteInPlace(*file, std::move(existing), true);
    return file;
  }
  if (const int error = CreateNewFile(*file, kReplacingFileMode)) {
    // The folder takes no new file, but the file itself may be written.
    if (error != EACCES && error != EPERM) ThrowErrno(error);
    RewriteInPlace(*file, std::move(existing), false);
    return file;
  }
  if (!CarryOver(existing.get(), file->fd.get(), status, posix)) {
    RewriteInPlace(*file, std::move(existing), true);
  }
  return file;
}

}  // namespace

void detail::OpenedSetFile::Commit(std::uint64_t size) {
  if (kind == Kind::kInPlace) {
    CopyInPlace(size);
    return;
  }
  // A pipe or a terminal has nothing to sync.
  if (posix.Fsync(fd.get()) != 0 && !(kind == Kind::kMagic && errno == EINVAL)) {
    ThrowErrno(errno);
  }
  if (kind == Kind::kUnnamed) LinkIn();
  // The descriptor is gone after close whatever it answers. A new file
  // that took its name directly is taken out again: the write failed.
  if (posix.Close(fd.release()) != 0) {
    const int error = errno;
    if (kind == Kind::kUnnamed && temporary.empty()) posix.Unlinkat(folder.get(), name.c_str(), 0);
    ThrowErrno(error);
  }
  if (kind == Kind::kMagic || kind == Kind::kDirectlyInPlace) return;
  if (kind == Kind::kNamed || !temporary.empty()) RenameIn(temporary);
  SyncFolder(folder.get(), posix);
}

// Names the unnamed file: a new target gets it directly; an existing one is
// replaced by a rename, as no call links a file over another name. The
// hidden name lives for the moment between, guarded.
void detail::OpenedSetFile::LinkIn() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  if (!replacing) {
    if (posix.Linkat(AT_FDCWD, self.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return;
    }
    if (errno != EEXIST) ThrowErrno(errno);  // made meanwhile: replaced as any
  }
  const std::size_t limit = NameLimit(folder.get(), posix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const CleanupSignalsBlocked blocked;
    const std::string hidden = TemporaryName(name, RandomSalt(), limit);
    if (posix.Linkat(AT_FDCWD, self.c_str(), folder.get(), hidden.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      guard.emplace(folder.get(), hidden);
      temporary = hidden;
      return;
    }
    if (errno != EEXIST) ThrowErrno(errno);
  }
  ThrowErrno(EEXIST);
}

void detail::OpenedSetFile::RenameIn(const std::string& from) {
  if (posix.Renameat(folder.get(), from.c_str(), folder.get(), name.c_str()) != 0) {
    ThrowErrno(errno);
  }
  temporary.clear();
  guard.reset();
}

// The new content is complete in the scratch file; the target changes only
// now, and only once its space is reserved, so that a full disk leaves it
// as it was. The old bytes are overwritten and the rest cut off after.
void detail::OpenedSetFile::CopyInPlace(std::uint64_t size) {
  if (size > 0 &&
      posix.Fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    ThrowErrno(errno);
  }
  CopyBytes(fd.get(), target.get(), size, posix);
  if (posix.Ftruncate(target.get(), static_cast<off_t>(size)) != 0) ThrowErrno(errno);
  if (posix.Fsync(target.get()) != 0) ThrowErrno(errno);
  if (posix.Close(target.release()) != 0) ThrowErrno(errno);
}

FdOutput::FdOutput(int fd) : FdOutput(fd, detail::SystemPosix()) {}

// 64 KiB: small enough that its fresh pages cost little, large enough that
// the system calls do.
FdOutput::FdOutput(int fd, detail::Posix& posix, bool ownsFile, std::size_t bufferSize)
    : fd_(fd),
      posix_(&posix),
      ownsFile_(ownsFile),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      buffer_(new char[capacity_]) {}

FdOutput::~FdOutput() {
  if (spill_ >= 0) posix_->Close(spill_);
}

void FdOutput::Flush() {
  if (spilled_ != 0) SettleSpill();
  WriteOut(fd_, buffer_.get(), used_);
  bufferStart_ += used_;
  used_ = 0;
}

void FdOutput::WriteAround(std::string_view bytes) {
  if (holding_ && !ownsFile_) {
    SpillAround(bytes);
    return;
  }
  Flush();
  if (bytes.size() >= capacity_) {
    WriteOut(fd_, bytes.data(), bytes.size());
    bufferStart_ += bytes.size();
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

// Only settled bytes may go out: the tentative ones move to the buffer's
// front, and where they alone would pass it, into the spill file.
void FdOutput::SpillAround(std::string_view bytes) {
  const std::size_t settledHere =
      settled_ > bufferStart_ ? static_cast<std::size_t>(settled_ - bufferStart_) : 0;
  if (settledHere > 0) {
    WriteOut(fd_, buffer_.get(), settledHere);
    std::memmove(buffer_.get(), buffer_.get() + settledHere, used_ - settledHere);
    used_ -= settledHere;
    bufferStart_ += settledHere;
    if (bytes.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
  }
  if (spill_ < 0 && !OpenSpill()) {
    Grow(used_ + bytes.size());
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  WriteOut(spill_, buffer_.get(), used_);
  WriteOut(spill_, bytes.data(), bytes.size());
  spilled_ += used_ + bytes.size();
  bufferStart_ += used_ + bytes.size();
  used_ = 0;
}

// Where no temporary folder takes a file (a read-only /tmp), the tentative
// bytes stay in memory, as they did before there was a spill file.
bool FdOutput::OpenSpill() {
  try {
    spill_ = OpenScratch(std::nullopt, *posix_).release();
  } catch (const InOutError& error) {
    if (!NoFolderTakesFiles(error)) throw;
    return false;
  }
  return true;
}

void FdOutput::Grow(std::size_t size) {
  const std::size_t capacity = std::max(size, 2 * capacity_);
  std::unique_ptr<char[]> bigger(new char[capacity]);
  std::memcpy(bigger.get(), buffer_.get(), used_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

void FdOutput::RewindWritten(std::uint64_t position) {
  const int fd = ownsFile_ ? fd_ : spill_;
  const std::uint64_t keep = ownsFile_ ? position : position - settled_;
  if (posix_->Ftruncate(fd, static_cast<off_t>(keep)) != 0) ThrowErrno(errno);
  if (posix_->Lseek(fd, static_cast<off_t>(keep), SEEK_SET) < 0) ThrowErrno(errno);
  if (!ownsFile_) spilled_ = keep;
  used_ = 0;
  bufferStart_ = position;
}

void FdOutput::SettleSpill() {
  CopyBytes(spill_, fd_, spilled_, *posix_);
  if (posix_->Ftruncate(spill_, 0) != 0) ThrowErrno(errno);
  if (posix_->Lseek(spill_, 0, SEEK_SET) < 0) ThrowErrno(errno);
  spilled_ = 0;
}

void FdOutput::WriteOut(int fd, const char* data, std::size_t size) {
  WriteAll(fd, data, size, *posix_);
}

SetFileWriter::SetFileWriter(const std::string& fileName)
    : SetFileWriter(fileName, detail::SystemPosix()) {}

SetFileWriter::SetFileWriter(const std::string& fileName, detail::Posix& posix)
    : file_(OpenSetFile(fileName, posix)),
      output_(file_->fd.get(), posix, file_->kind != Kind::kMagic) {}

SetFileWriter::~SetFileWriter() = default;

void SetFileWriter::Commit() {
  output_.Flush();
  file_->Commit(output_.Position());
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
