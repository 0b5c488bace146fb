// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Deliberately naive versions of the conversion rules, written to read like
// the rules rather than to be fast, so the fuzzers can hold the library
// against something that is obviously right. They differ in shape from the
// library on purpose: fields are cut first and cleaned afterwards, where the
// library does it all in one walk.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace pellamar::fuzz {

inline constexpr std::string_view kMarker = "main_setting";

inline bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 32; }

inline bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsBlankByte);
}

inline std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return std::string(text);
}

inline bool StartsWithMarker(std::string_view text) {
  return text.size() >= kMarker.size() && std::equal(kMarker.begin(), kMarker.end(), text.begin());
}

// Every stretch that a semicolon ends. The text after the last semicolon
// ends at no semicolon, so it is no field here.
inline std::vector<std::string_view> FieldsEndedBySemicolon(std::string_view text) {
  std::vector<std::string_view> fields;
  fields.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')));
  for (std::size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return fields;
}

// A field without its double quotes adds no line when nothing is left of
// it; otherwise it adds itself trimmed, which may be an empty line.
inline std::vector<std::string> ReferenceSetLines(std::string_view text) {
  const auto fields = FieldsEndedBySemicolon(text);
  std::vector<std::string> lines;
  lines.reserve(fields.size());
  for (const std::string_view field : fields) {
    std::string unquoted(field);
    std::erase(unquoted, '"');
    if (!unquoted.empty()) lines.push_back(Trimmed(unquoted));
  }
  return lines;
}

// What an editor shows for one appended set line: its pieces between line
// breaks, where CR LF, a lone LF and a lone CR each end a piece.
inline std::vector<std::string> ReferenceEditorLines(std::string_view line) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// The set file for the given set lines: every non-blank editor line
// unchanged, each followed by CR LF.
inline std::string ReferenceSetFile(const std::vector<std::string>& setLines) {
  std::string file;
  for (const std::string& setLine : setLines) {
    for (const std::string& editorLine : ReferenceEditorLines(setLine)) {
      if (!IsBlank(editorLine)) file += editorLine + "\r\n";
    }
  }
  return file;
}

}  // namespace pellamar::fuzz
