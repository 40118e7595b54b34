// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/web/MessageText.h"

#include <cstdio>

#include "frontends/host/Cp437.h"

namespace gw {

namespace {

// Characters that draw nothing, draw a blank that is no plain space, or reorder the text.
bool Invisible(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},
      {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F},
      {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xD800, 0xDFFF}, {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  for (const Range& r : kRanges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

}  // namespace

std::string MessageText(std::string_view text, size_t longest) {
  std::string shown;
  size_t characters = 0;  // shown so far, an escape counting as the characters it takes
  for (size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = FirstUtf8Sequence(text.substr(i));
    const size_t length = sequence.length;
    const bool escaped = !sequence.codePoint || *sequence.codePoint == '%' || Invisible(*sequence.codePoint);
    const size_t width = escaped ? 3 * length : 1;
    if (characters + width > longest) return shown + "...";
    if (escaped) {
      for (size_t j = 0; j < length; ++j) {
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(text[i + j]));
        shown += escape;
      }
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
    characters += width;
  }
  return shown;
}

}  // namespace gw
