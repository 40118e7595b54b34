// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a piece of a command-line value is one or more decimal digits and nothing else.
#pragma once

#include <string_view>

namespace gw {

inline bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace gw
