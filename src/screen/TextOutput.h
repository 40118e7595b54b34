// SPDX-License-Identifier: GPL-2.0-or-later
// Text output: the text cursor and printing with the fitting rule, wrap and viewport scroll.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw {

// Moves the text cursor: row 1 to rows, column 1 to columns.
void Locate(int16_t row, int16_t column);
// Prints the text at the cursor, then ends the line.
void PrintLine(std::string_view text);
// Prints the text at the cursor; the cursor stays just after it.
void PrintText(std::string_view text);

}  // namespace gw
