// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace setconv {

class LineSource;
class WriteProgress;

namespace detail {

// The system calls of the file writer, behind virtual functions so that a
// test can make any one of them fail (the third write, a short write, the
// flush to disk, a file system without unnamed files) without a full disk
// or a broken drive. Each keeps the POSIX contract: -1 with errno set on
// failure. The base class makes the real calls; a fake overrides the ones it
// wants to break.
class Posix {
 public:
  virtual ~Posix() = default;

  virtual int Openat(int folder, const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual ssize_t Pread(int fd, void* data, std::size_t size, off_t offset);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  virtual int Renameat(int fromFolder, const char* from, int toFolder, const char* to);
  virtual int Unlinkat(int folder, const char* path, int flags);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fallocate(int fd, int mode, off_t offset, off_t length);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Fstat(int fd, struct stat* status);
  virtual int Fstatat(int folder, const char* path, struct stat* status, int flags);
  virtual int Fstatfs(int fd, struct statfs* status);
  virtual ssize_t Readlinkat(int folder, const char* path, char* buffer, std::size_t size);
  virtual ssize_t Flistxattr(int fd, char* names, std::size_t size);
  virtual ssize_t Fgetxattr(int fd, const char* name, void* value, std::size_t size);
  virtual int Fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
};

// The real system calls.
Posix& SystemPosix() noexcept;

// WriteSetFile through the given system calls.
void WriteSetFile(const std::string& fileName, const LineSource& lines, WriteProgress& progress,
                  Posix& posix);

}  // namespace detail
}  // namespace setconv
