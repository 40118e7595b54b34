// SPDX-License-Identifier: GPL-2.0-or-later
// Outside text (the page address's values) made fit to stand in a message line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gw {

// `text` (UTF-8) as a message shows it: every character that shows nothing or moves the text
// around (controls, zero-width and direction marks, spaces other than the plain one, malformed
// bytes) and '%' as the URL's escapes of their UTF-8 bytes (%00, %E2%80%8B), so the user sees
// what is in the address; then, past `longest` characters, cut there and ended by "...".
std::string MessageText(std::string_view text, size_t longest = 40);

}  // namespace gw
