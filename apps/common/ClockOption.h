// SPDX-License-Identifier: GPL-2.0-or-later
// The --clock option both programs take, and the host's own clock they fall back on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// "HH:MM:SS", "HH:MM:SS.c" or "HH:MM:SS.cc" (the hour may have one digit; one digit after the
// point is tenths), 00:00:00 to 23:59:59.99, as hundredths of a second since midnight.
std::optional<int64_t> ParseClock(std::string_view text);

// What is wrong with a clock value ParseClock refused, for the program's usage-error line;
// `option` names where the value came from.
std::string ClockProblem(std::string_view text, std::string_view option = "--clock");

// The host's local time of day in hundredths of a second.
int64_t LocalTimeHundredths();

}  // namespace gw
