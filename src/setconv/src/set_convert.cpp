#include "setconv/set_convert.h"

namespace setconv {
namespace {

struct StringOutput {
  std::string& bytes;
  void Write(std::string_view more) { bytes.append(more); }
};

}  // namespace

bool ConvertSetText(std::string_view text, std::string& file) {
  file.clear();
  if (!IsSetText(text)) return false;
  StringOutput output{file};
  SetTextConverter converter(output);
  converter.Feed(text);
  converter.Finish();
  return true;
}

}  // namespace setconv
