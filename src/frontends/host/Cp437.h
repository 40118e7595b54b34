// SPDX-License-Identifier: GPL-2.0-or-later
// Typed text as the PC's code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gw {

// The CP437 byte of a Unicode code point, or nothing when the code page has no such character.
// Control characters (below 32, and 127) have no byte here: they are not typed text.
std::optional<uint8_t> Cp437Of(char32_t codePoint);

// The first UTF-8 sequence of `text` (not empty): its code point and its length in bytes. A
// malformed one (a stray or missing continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF) has no code point, and is as long as the start of a sequence it makes, at
// least one byte: every decoder of outside text here reads UTF-8 through this one.
struct Utf8Sequence {
  std::optional<char32_t> codePoint;
  size_t length = 1;
};
Utf8Sequence FirstUtf8Sequence(std::string_view text);

// The code points of UTF-8 text; each malformed sequence reads as one U+FFFD and decoding goes on.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace gw
