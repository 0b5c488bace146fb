#include "setconv/detail/posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace setconv::detail {

int Posix::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t Posix::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

int Posix::Fsync(int fd) { return ::fsync(fd); }

int Posix::Close(int fd) { return ::close(fd); }

int Posix::Rename(const char* from, const char* to) { return std::rename(from, to); }

int Posix::Unlink(const char* path) { return ::unlink(path); }

int Posix::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int Posix::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int Posix::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int Posix::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }

int Posix::Stat(const char* path, struct stat* status) { return ::stat(path, status); }

int Posix::Lstat(const char* path, struct stat* status) { return ::lstat(path, status); }

ssize_t Posix::Readlink(const char* path, char* buffer, std::size_t size) {
  return ::readlink(path, buffer, size);
}

Posix& SystemPosix() noexcept {
  static Posix system;
  return system;
}

}  // namespace setconv::detail
