// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
//
// A streaming converter does not know whether a field's bytes belong in the
// file until the field ends, so after Hold() the bytes are tentative until
// Settle(), and Rewind takes the tentative ones from a position on back
// again. Into a file of its own (ownsFile) tentative bytes go out as any
// other, and Rewind cuts the file back; into anything else (a pipe, a
// terminal, another program's file) only settled bytes ever go out: the
// tentative ones wait in the buffer and, past its size, in an unnamed
// temporary file, so that memory stays small for a field of any length.
class FdOutput {
 public:
  // The default buffer size suits every use; a small one lets a test reach
  // the paths past the buffer with small inputs.
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  explicit FdOutput(int fd);
  FdOutput(int fd, detail::Posix& posix, bool ownsFile = false,
           std::size_t bufferSize = kBufferSize);
  ~FdOutput();
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      if (!bytes.empty()) std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      WriteAround(bytes);
    }
  }
  // Writes out every byte, tentative ones too.
  void Flush();

  // Bytes written so far, in all.
  std::uint64_t Position() const noexcept { return bufferStart_ + used_; }
  // From here on bytes are tentative until Settle.
  void Hold() noexcept {
    holding_ = true;
    settled_ = Position();
  }
  // Takes back the bytes from position on; position is not below the end
  // of the settled bytes.
  void Rewind(std::uint64_t position) {
    if (position >= bufferStart_) {
      used_ = static_cast<std::size_t>(position - bufferStart_);
    } else {
      RewindWritten(position);
    }
  }
  // Every byte written so far is final.
  void Settle() {
    if (spilled_ != 0) SettleSpill();
    settled_ = Position();
  }

 private:
  void WriteAround(std::string_view bytes);
  void SpillAround(std::string_view bytes);
  bool OpenSpill();
  void Grow(std::size_t size);
  void RewindWritten(std::uint64_t position);
  void SettleSpill();
  void WriteOut(int fd, const char* data, std::size_t size);

  int fd_;
  detail::Posix* posix_;
  bool ownsFile_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t bufferStart_ = 0;  // the position of the buffer's first byte
  bool holding_ = false;
  std::uint64_t settled_ = 0;  // the end of the settled bytes, while holding
  int spill_ = -1;             // tentative bytes that left the buffer
  std::uint64_t spilled_ = 0;
};

// A set file in the making. The constructor creates it; the bytes written go
// to a new file without a name in the target's folder, and Commit gives it
// the target's name once it is safely on disk, so an existing file stays as
// it was until then, and for good if the write fails, Commit is never
// reached or the process is killed. Where the file system has no unnamed
// files, a hidden named one stands in, removed again on failure and on
// SIGINT, SIGTERM and SIGHUP (only a SIGKILL then leaves it behind).
//
// The name is resolved one folder at a time with the kernel's help, so no
// part of it can be swapped between the check and the use. A symbolic link
// is followed only as the kernel's protected_symlinks rule allows: in a
// sticky world-writable folder (/tmp) a link owned neither by this user nor
// by the folder's owner is refused as "File access denied". A name that is
// one of the system's magic links to an open file (/dev/stdout, /dev/fd/N,
// /proc/PID/fd/N) writes into that file, as a shell's redirection would: to
// one of this process's own descriptors at its offset, to another
// process's appending where it was opened for appending.
//
// A file with several hard links, in a folder that takes no new file, in a
// sticky folder that is not the user's, or whose extended attributes the
// new file could not take, is rewritten in place: the new content is first
// complete in an unnamed file, and the target is touched only once the
// space is reserved, so that a full disk leaves it as it was. A folder,
// device, FIFO or socket is refused as "File access denied".
//
// A replacing file takes the permission bits, the owner (where the process
// may set it), the access ACL and the extended attributes of the file it
// replaces; a new file gets 0666 less the umask. Every failure throws
// InOutError.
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
  // Tentative bytes, as FdOutput has them.
  std::uint64_t Position() const noexcept { return output_.Position(); }
  void Hold() noexcept { output_.Hold(); }
  void Rewind(std::uint64_t position) { output_.Rewind(position); }
  void Settle() { output_.Settle(); }

  // Flushes, syncs to disk, closes, and puts the file in place. Once only.
  void Commit();

 private:
  std::unique_ptr<detail::OpenedSetFile> file_;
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
