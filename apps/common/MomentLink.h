// SPDX-License-Identifier: GPL-2.0-or-later
// A link to a moment of a run, as the page's address holds it and the player reads it:
// clock=HH:MM:SS.cc&keys=NANOSECONDS:BYTES,...&t=MOMENT (BYTES as a run file writes them).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/MomentOption.h"
#include "platform/Keys.h"

namespace gw {

// Makes outside text fit to stand in a message line (each program has its own way).
using MessageShown = std::function<std::string(std::string_view)>;

// The query of a link to virtual moment `atNs` of the run of this clock and these keys; the
// moment as its frame's name where a frame begins there.
std::string MomentQuery(int64_t clockHundredths, const std::vector<KeyEvent>& keys, int64_t atNs);

// A link's keys, "NANOSECONDS:BYTES" joined by commas, read as the key lines of a run file by
// the run files' own parser; nothing, with `problem` said, when they are not.
std::optional<std::vector<KeyEvent>> LinkKeys(const std::string& text, std::string& problem, const MessageShown& shown);

struct MomentLink {
  std::optional<int64_t> clockHundredths;
  std::vector<KeyEvent> keys;
  std::optional<Moment> moment;
};

// A whole link ("...gnarfelwump.html?clock=...&keys=...&t=...") or its query alone, its values'
// %-escapes undone; nothing, with `problem` said, when a value is wrong or no value is there.
std::optional<MomentLink> ParseMomentLink(std::string_view text, std::span<const std::string_view> scenes,
                                          std::string& problem, const MessageShown& shown);

}  // namespace gw
