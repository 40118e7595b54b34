// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard poll: never waits.
#pragma once

#include <string>

namespace gw {

// Empty when no key is waiting, else the oldest key (one character, or code 0 and a second
// byte). Reads standard input instead when it is not a terminal; at its end, ends the program.
std::string PollKey();

}  // namespace gw
