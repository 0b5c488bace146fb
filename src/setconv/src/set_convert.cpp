// SPDX-License-Identifier: GPL-3.0-or-later

#include "setconv/set_convert.h"

namespace setconv {

// Cleared first, file stays empty when IsSetText refuses text; otherwise one Feed and Finish write
// the whole conversion.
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
