// SPDX-License-Identifier: GPL-2.0-or-later
// Text from outside (a path, a line of a file) as a message shows it: control characters never
// reach the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace gw {

// `text` with each control character escaped: \n, \r, \t, \e, or \xNN for the others.
std::string Shown(std::string_view text);

}  // namespace gw
