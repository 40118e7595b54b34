// SPDX-License-Identifier: GPL-2.0-or-later
// The timeline's text, one line per scene, as every program that writes one prints it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// Seconds with six decimals, rounded to the nearest microsecond: "5.492540".
std::string VirtualSeconds(int64_t ns);

// "name start end\n", both moments as VirtualSeconds.
std::string TimelineLine(std::string_view name, int64_t startNs, int64_t endNs);

}  // namespace gw
