// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/ShownText.h"

namespace gw {

// Copies text byte by byte, replacing control bytes with visible escapes. Bytes from 0x80 up pass
// unchanged, so UTF-8 stays readable; 0x07 becomes \x07. A backslash is not escaped, so the result
// cannot be reversed.
std::string Shown(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (u == 0x1b) {
      shown += "\\e";
    } else {
      shown += "\\x";
      shown += kHex[u >> 4];
      shown += kHex[u & 15];
    }
  }
  return shown;
}

}  // namespace gw
