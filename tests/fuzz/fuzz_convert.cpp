// Holds the converter's whole path from set text to set file bytes to the
// naive reference: in memory, streamed in pieces of any size, and written
// to a real file the way the window hands over its editor lines.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "chunks.h"
#include "property.h"
#include "reference.h"
#include "setconv/errors.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "setconv/set_text.h"
#include "setconv/write_progress.h"

namespace {

using pellamar::fuzz::kMarker;
using pellamar::fuzz::Require;

struct StringOutput {
  std::string bytes;
  void Write(std::string_view more) { bytes.append(more); }
};

std::string ConvertInPieces(std::string_view text, std::size_t pieceLimit) {
  StringOutput output;
  setconv::SetTextConverter converter(output);
  pellamar::fuzz::ForEachPiece(text, pieceLimit,
                               [&](std::string_view piece) { converter.Feed(piece); });
  converter.Finish();
  return output.bytes;
}

// The editor's lines after a paste, as the window hands them to the writer.
class EditorLines : public setconv::LineSource {
 public:
  explicit EditorLines(const std::vector<std::string>& setLines) {
    for (const std::string& setLine : setLines) {
      for (std::string& line : pellamar::fuzz::ReferenceEditorLines(setLine)) {
        lines_.push_back(std::move(line));
      }
    }
  }
  std::size_t Count() const override { return lines_.size(); }
  std::string_view Line(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string> lines_;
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

void RemoveOutputFolder() {
  std::remove(SetFilePath().c_str());
  rmdir(OutputFolder().c_str());
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckEditorLines(const std::vector<std::string>& setLines) {
  for (const std::string& setLine : setLines) {
    std::vector<std::string> pieces;
    setconv::ForEachEditorLine(setLine,
                               [&](std::string_view line) { pieces.emplace_back(line); });
    Require(pieces == pellamar::fuzz::ReferenceEditorLines(setLine),
            "a set line breaks into the editor lines the reference makes");
  }
}

void CheckWrittenFile(const std::vector<std::string>& setLines, const std::string& expected,
                      bool replacing) {
  if (!replacing) std::remove(SetFilePath().c_str());
  const EditorLines lines(setLines);
  setconv::RangedProgress progress;
  setconv::WriteSetFile(SetFilePath(), lines, progress);
  Require(ReadWhole(SetFilePath()) == expected,
          "the written file is the non-blank editor lines, each with CR LF");
  Require(progress.ShownPosition() == progress.Max(), "the bar ends full");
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

  const std::string text = accepted ? std::string(input) : std::string(kMarker) + std::string(input);
  if (!accepted) setconv::ConvertSetText(text, file);
  const auto setLines = pellamar::fuzz::ReferenceSetLines(text);
  const std::string expected = pellamar::fuzz::ReferenceSetFile(setLines);
  Require(file == expected, "the converted bytes equal the reference's");
  Require(ConvertInPieces(text, 1) == expected, "fed byte by byte, the same bytes");
  Require(ConvertInPieces(text, 17) == expected, "fed in uneven pieces, the same bytes");

  CheckEditorLines(setLines);
  CheckWrittenFile(setLines, expected, size % 2 == 0);
  return 0;
}
