// SPDX-License-Identifier: GPL-2.0-or-later
// A moment of a run as the command lines and the page's links name it (the render's --from and
// --to, the player's --from and --to, the page's t=): seconds of virtual time, a frame of the
// demo's 70 a second as "frame:N" (the form the programs print beside every moment), or a scene
// by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gw {

// The longest span of virtual time an option takes: a day.
inline constexpr int64_t kLongestMomentSeconds = 86'400;

struct Moment {
  std::optional<int64_t> ns;  // seconds of virtual time, as nanoseconds
  std::string scene;          // or a scene's name
};

// Seconds of virtual time as plain decimals ("2", "1.25", ".5"), 0 to 86400, as nanoseconds:
// the first nine decimals count, the tenth rounds.
std::optional<int64_t> ParseSeconds(std::string_view text);

// Seconds, frame:N, or one of `scenes`.
std::optional<Moment> ParseMoment(std::string_view text, std::span<const std::string_view> scenes);

// What is wrong with `text` as a moment for `option`, in one line.
std::string MomentProblem(std::string_view option, std::string_view text, std::span<const std::string_view> scenes);

}  // namespace gw
