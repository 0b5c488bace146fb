#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "setconv/write_progress.h"

namespace setconv {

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
bool IsBlankLine(std::string_view line) noexcept;

// Writes every non-blank line followed by CR LF to the named file, moving
// the progress from 0 to the line count. An existing file is replaced only
// once the new content is safely on disk; every failure throws InOutError
// (or Error for the progress range) and leaves an existing file as it was.
void WriteSetFile(const std::string& fileName, const LineSource& lines,
                  WriteProgress& progress);

}  // namespace setconv
