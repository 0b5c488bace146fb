// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/detail/posix.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace setconv::detail {

// Each method passes its arguments straight to the system call of the same name and returns that
// call's answer unchanged, leaving errno as the call set it, so callers read errno right after a
// failed call.
int Posix::Openat(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}

// May write fewer bytes than asked; WriteAll loops on the remainder and on EINTR.
ssize_t Posix::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

// Reads at the given offset without moving the descriptor's own offset, so CopyBytes can read a
// file from its start while it is being written.
ssize_t Posix::Pread(int fd, void* data, std::size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}

off_t Posix::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int Posix::Fsync(int fd) { return ::fsync(fd); }

int Posix::Close(int fd) { return ::close(fd); }

int Posix::Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

int Posix::Renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

int Posix::Unlinkat(int folder, const char* path, int flags) {
  return ::unlinkat(folder, path, flags);
}

int Posix::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

// With FALLOC_FL_KEEP_SIZE this reserves space without changing the file's size; file systems
// without it answer EOPNOTSUPP.
int Posix::Fallocate(int fd, int mode, off_t offset, off_t length) {
  return ::fallocate(fd, mode, offset, length);
}

int Posix::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int Posix::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int Posix::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }

int Posix::Fstatat(int folder, const char* path, struct stat* status, int flags) {
  return ::fstatat(folder, path, status, flags);
}

int Posix::Fstatfs(int fd, struct statfs* status) { return ::fstatfs(fd, status); }

// Adds no terminating null; a result equal to size may mean the text was cut, which LinkText
// refuses.
ssize_t Posix::Readlinkat(int folder, const char* path, char* buffer, std::size_t size) {
  return ::readlinkat(folder, path, buffer, size);
}

ssize_t Posix::Flistxattr(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size);
}

ssize_t Posix::Fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}

int Posix::Fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}

// Built once, on the first call; every caller shares this one instance.
Posix& SystemPosix() noexcept {
  static Posix system;
  return system;
}

}  // namespace setconv::detail
