#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace setconv {

class LineSource;
class WriteProgress;

namespace detail {

// The system calls of the file writer, behind virtual functions so that a
// test can make any one of them fail (the third write, a short write, the
// flush to disk) without a full disk or a broken drive. Each keeps the POSIX
// contract: -1 with errno set on failure. The base class makes the real
// calls; a fake overrides the ones it wants to break.
class Posix {
 public:
  virtual ~Posix() = default;

  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Fstat(int fd, struct stat* status);
  virtual int Stat(const char* path, struct stat* status);
  virtual int Lstat(const char* path, struct stat* status);
  virtual ssize_t Readlink(const char* path, char* buffer, std::size_t size);
};

// The real system calls.
Posix& SystemPosix() noexcept;

// WriteSetFile through the given system calls.
void WriteSetFile(const std::string& fileName, const LineSource& lines, WriteProgress& progress,
                  Posix& posix);

}  // namespace detail
}  // namespace setconv
