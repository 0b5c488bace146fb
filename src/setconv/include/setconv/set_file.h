#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "setconv/write_progress.h"

namespace setconv {

namespace detail {
class Posix;
struct OpenedSetFile;
}  // namespace detail

// The lines a set file is written from, read by index, so that an editor can
// hand over its lines without copying them all first.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t Count() const = 0;
  // Line index, 0 <= index < Count(). The view stays valid until the next
  // call on this source.
  virtual std::string_view Line(std::size_t index) const = 0;
};

// True when the line is empty or holds only bytes of value 32 or less.
inline bool IsBlankLine(std::string_view line) noexcept {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Buffered output to an open descriptor it does not own. Every write's
// result is checked and a short write is resumed, so Flush returns only once
// the system has taken every byte; a failure throws InOutError.
class FdOutput {
 public:
  explicit FdOutput(int fd);
  FdOutput(int fd, detail::Posix& posix);

  void Write(std::string_view bytes) {
    if (bytes.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      WriteAround(bytes);
    }
  }
  void Flush();

 private:
  // Small enough that its fresh pages cost little, large enough that the
  // system calls do.
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  void WriteAround(std::string_view bytes);
  void WriteOut(const char* data, std::size_t size);

  int fd_;
  detail::Posix* posix_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// A set file in the making. The constructor creates it; the bytes written go
// to a new file beside it, and Commit puts that file in the name's place once
// it is safely on disk, so an existing file stays as it was until then, and
// for good if the write fails or Commit is never reached. A name that is a
// symbolic link writes through to the link's target. A file with several
// hard links, or in a folder that takes no new file, is rewritten in place;
// a folder, device, FIFO or socket is refused as "File access denied".
// A replacing file takes the permission bits (and the owner, where the
// process may set it) of the file it replaces; a new file gets 0666 less the
// umask. Every failure throws InOutError.
class SetFileWriter {
 public:
  explicit SetFileWriter(const std::string& fileName);
  SetFileWriter(const std::string& fileName, detail::Posix& posix);
  ~SetFileWriter();

  SetFileWriter(const SetFileWriter&) = delete;
  SetFileWriter& operator=(const SetFileWriter&) = delete;

  void Write(std::string_view bytes) { output_.Write(bytes); }
  // One line of a set file: its bytes unchanged and CR LF.
  void WriteLine(std::string_view line) {
    output_.Write(line);
    output_.Write("\r\n");
  }
  // Flushes, syncs to disk, closes, and puts the file in place. Once only.
  void Commit();

 private:
  SetFileWriter(detail::OpenedSetFile opened, detail::Posix& posix);

  detail::Posix& posix_;
  std::string target_;
  std::string temporary_;  // empty when the file is written in place
  int fd_;
  FdOutput output_;
};

// Writes every non-blank line followed by CR LF to the named file through a
// SetFileWriter, moving the progress from 1 to the line count: positions 0,
// then 0 to Count, so that the bar ends full. An empty source writes an
// empty file and runs the progress as one blank line would (range 1 to 1).
// Every failure throws InOutError, or the progress's own error, and leaves
// an existing file as it was unless it is rewritten in place.
void WriteSetFile(const std::string& fileName, const LineSource& lines, WriteProgress& progress);

}  // namespace setconv
