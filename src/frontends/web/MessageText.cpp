// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/web/MessageText.h"

#include <cstdio>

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

// The length of the UTF-8 sequence starting at `text[i]` and its code point; a malformed one
// is one byte long and reads as a surrogate, which counts as invisible.
size_t Decode(std::string_view text, size_t i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t extra = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07;
  } else {
    c = 0xDC00 | lead;
    return 1;
  }
  if (i + extra >= text.size()) {
    c = 0xDC00 | lead;
    return 1;
  }
  for (size_t j = 1; j <= extra; ++j) {
    const auto next = static_cast<unsigned char>(text[i + j]);
    if ((next & 0xC0) != 0x80) {
      c = 0xDC00 | lead;
      return 1;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c > 0x10FFFF) c = 0xDC00 | lead;
  return extra + 1;
}

}  // namespace

std::string MessageText(std::string_view text, size_t longest) {
  std::string shown;
  size_t characters = 0;  // shown so far, an escape counting as the characters it takes
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = Decode(text, i, c);
    const bool escaped = c == '%' || Invisible(c);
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
