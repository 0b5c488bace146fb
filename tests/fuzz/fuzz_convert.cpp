// SPDX-License-Identifier: GPL-3.0-or-later

// Holds the converter's whole path from set text to set file bytes to the
// naive reference: in memory, streamed in pieces of any size (also through
// a tiny output buffer, where every field is cut across reads and the last
// one is taken back from the file or the spill file), and written to a real
// file the way the window hands over its editor lines, also past the
// writer's buffer.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chunks.h"
#include "property.h"
#include "reference.h"
#include "setconv/detail/posix.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "setconv/set_text.h"
#include "setconv/write_progress.h"

namespace {

using pellamar::fuzz::kMarker;
using pellamar::fuzz::Require;

std::string ConvertInPieces(std::string_view text, std::size_t pieceLimit) {
  std::string bytes;
  setconv::StringOutput output{bytes};
  setconv::SetTextConverter converter(output);
  pellamar::fuzz::ForEachPiece(text, pieceLimit,
                               [&](std::string_view piece) { converter.Feed(piece); });
  converter.Finish();
  return bytes;
}

std::vector<std::string> EditorLinesOf(const std::vector<std::string>& setLines) {
  std::vector<std::string> lines;
  for (const std::string& setLine : setLines) {
    for (std::string& line : pellamar::fuzz::ReferenceEditorLines(setLine)) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// The editor's lines as the window hands them to the writer.
class EditorLines : public setconv::LineSource {
 public:
  explicit EditorLines(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
  std::size_t Count() const override { return lines_.size(); }
  std::string_view Line(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string_view> lines_;
};

// One private folder for the whole run, on a RAM disk where there is one:
// the writer syncs every file to disk.
const std::string& OutputFolder() {
  static const std::string folder = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string pattern = std::string(base) + "/pellamar-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  return folder;
}

std::string SetFilePath() { return OutputFolder() + "/out.set"; }

std::string StreamPath();

void RemoveOutputFolder() {
  std::remove(SetFilePath().c_str());
  std::remove(StreamPath().c_str());
  rmdir(OutputFolder().c_str());
}

// The file's bytes, in a buffer kept from call to call: a fresh buffer for
// every long file would cost more than the rest of the check.
std::string_view ReadWhole(const std::string& path) {
  static std::string bytes;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string StreamPath() { return OutputFolder() + "/stream"; }

// The converter as pellamar-convert runs it, through an FdOutput whose
// buffer is a few bytes only, so that every field of a small input passes
// it: into a file of its own, which is cut back where a field's bytes are
// taken back, and into a file that is not (as standard output), where the
// tentative bytes wait in the buffer and the spill file.
std::string_view StreamConvert(std::string_view text, std::size_t pieceLimit, bool ownsFile,
                               std::size_t bufferSize) {
  const int fd = open(StreamPath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Require(fd >= 0, "the stream's file opens");
  {
    setconv::FdOutput output(fd, setconv::detail::SystemPosix(), ownsFile, bufferSize);
    setconv::SetTextConverter converter(output);
    pellamar::fuzz::ForEachPiece(text, pieceLimit,
                                 [&](std::string_view piece) { converter.Feed(piece); });
    converter.Finish();
    output.Flush();
  }
  close(fd);
  return ReadWhole(StreamPath());
}

void CheckStreams(std::string_view text, const std::string& expected, std::size_t size) {
  const std::size_t pieceLimit = 1 + size % 13;
  const std::size_t bufferSize = 1 + size % 11;
  Require(StreamConvert(text, pieceLimit, true, bufferSize) == expected,
          "streamed into its own file through a small buffer, the same bytes");
  Require(StreamConvert(text, pieceLimit, false, bufferSize) == expected,
          "streamed through a small buffer and the spill file, the same bytes");
}

void CheckEditorLines(const std::vector<std::string>& setLines) {
  for (const std::string& setLine : setLines) {
    std::vector<std::string> pieces;
    setconv::ForEachEditorLine(setLine, [&](std::string_view line) { pieces.emplace_back(line); });
    Require(pieces == pellamar::fuzz::ReferenceEditorLines(setLine),
            "a set line breaks into the editor lines the reference makes");
  }
}

std::string_view WriteAndRead(std::vector<std::string_view> lines, bool replacing) {
  if (!replacing) std::remove(SetFilePath().c_str());
  setconv::RangedProgress progress;
  setconv::WriteSetFile(SetFilePath(), EditorLines(std::move(lines)), progress);
  Require(progress.ShownPosition() == progress.Max(), "the bar ends full");
  return ReadWhole(SetFilePath());
}

void CheckWrittenFile(const std::vector<std::string>& lines, const std::string& expected,
                      bool replacing) {
  Require(WriteAndRead({lines.begin(), lines.end()}, replacing) == expected,
          "the written file is the non-blank editor lines, each with CR LF");
}

// The writer buffers 64 KiB. A first line fills the buffer up to a point
// inside the input's own lines that follows from the input; after them a
// line longer than the buffer goes around it, and the input's lines follow
// once more into the emptied buffer.
void CheckLongFile(const std::vector<std::string>& lines, std::string_view once, std::size_t cut) {
  constexpr std::size_t kBuffer = 64 * 1024;
  static const std::string fillers(kBuffer, 'f');
  static const std::string longLines(kBuffer + 8, 'g');
  const std::size_t fill = kBuffer - cut % (once.size() + 1);
  const std::string_view filler =
      std::string_view(fillers).substr(0, std::max<std::size_t>(fill, 3) - 2);
  const std::string_view longLine = std::string_view(longLines).substr(0, kBuffer + 1 + cut % 7);

  std::vector<std::string_view> all{filler};
  all.insert(all.end(), lines.begin(), lines.end());
  all.push_back(longLine);
  all.insert(all.end(), lines.begin(), lines.end());
  std::string_view written = WriteAndRead(std::move(all), false);

  bool same = written.size() == filler.size() + longLine.size() + 4 + 2 * once.size();
  for (const std::string_view part :
       {filler, std::string_view("\r\n"), once, longLine, std::string_view("\r\n"), once}) {
    same = same && written.starts_with(part);
    written.remove_prefix(std::min(part.size(), written.size()));
  }
  Require(same, "a file past the writer's buffer holds the same lines, each with CR LF");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The folder's name must be made before the handler is registered, so that
  // it is destroyed only after the handler has run.
  OutputFolder();
  std::atexit(RemoveOutputFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file;
  const bool accepted = setconv::ConvertSetText(input, file);
  Require(accepted == pellamar::fuzz::StartsWithMarker(input),
          "ConvertSetText accepts exactly the texts that begin with the marker");
  Require(accepted || file.empty(), "a refused text gives no bytes");

  const std::string text =
      accepted ? std::string(input) : std::string(kMarker) + std::string(input);
  if (!accepted) setconv::ConvertSetText(text, file);
  const auto setLines = pellamar::fuzz::ReferenceSetLines(text);
  const std::string expected = pellamar::fuzz::ReferenceSetFile(setLines);
  Require(file == expected, "the converted bytes equal the reference's");
  Require(ConvertInPieces(text, 1) == expected, "fed byte by byte, the same bytes");
  Require(ConvertInPieces(text, 17) == expected, "fed in uneven pieces, the same bytes");

  // Each costs some thousand system calls; a quarter of the inputs suffice.
  if (size % 4 == 1) CheckStreams(text, expected, size);

  CheckEditorLines(setLines);
  const std::vector<std::string> editorLines = EditorLinesOf(setLines);
  CheckWrittenFile(editorLines, expected, size % 2 == 0);
  // Long files cost many times more; an eighth of the inputs suffice.
  if (size % 8 == 3) CheckLongFile(editorLines, expected, size / 8);
  return 0;
}
