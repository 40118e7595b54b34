// SPDX-License-Identifier: GPL-2.0-or-later
// Typed text as the PC's code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gw {

// The CP437 byte of a Unicode code point, or nothing when the code page has no such character.
// Control characters (below 32, and 127) have no byte here: they are not typed text.
std::optional<uint8_t> Cp437Of(char32_t codePoint);

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD and decoding goes on.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace gw
