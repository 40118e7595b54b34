// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/MomentOption.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "Digits.h"
#include "frontends/host/FrameMoments.h"

namespace gw {

// Splits at the first point and reads each side on its own, so "2." and ".5" both pass while "."
// and an empty text do not. A sign, an exponent or a second point fails the digit checks.
std::optional<int64_t> ParseSeconds(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (point != std::string_view::npos && !fraction.empty() && !AllDigits(fraction)) return std::nullopt;
  int64_t seconds = 0;
  if (!whole.empty()) {
    if (!AllDigits(whole)) return std::nullopt;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    // from_chars reports a number too long for int64_t through `error`. The limit here also keeps
    // the multiplication by 1'000'000'000 below far from overflow.
    if (error != std::errc{} || end != whole.data() + whole.size() || seconds > kLongestMomentSeconds) return std::nullopt;
  }
  // Nanoseconds from the first nine decimals, the tenth rounding.
  int64_t ns = 0;
  // Missing decimals count as zeros: "1.25" gives 250'000'000.
  for (size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  // This may carry into a full second: "0.9999999995" makes ns 1'000'000'000, which the sum below
  // takes as it is.
  if (fraction.size() > 9 && fraction[9] >= '5') ++ns;
  const int64_t total = seconds * 1'000'000'000 + ns;
  // Checked again with the fraction in: "86400" passes, "86400.5" has passed the check on whole
  // seconds and stops here.
  if (total > kLongestMomentSeconds * 1'000'000'000) return std::nullopt;
  return total;
}

std::optional<Moment> ParseMoment(std::string_view text, std::span<const std::string_view> scenes) {
  // Scene names are matched first, whole and case-sensitively. An empty `ns` is what marks the
  // result as a scene.
  if (std::find(scenes.begin(), scenes.end(), text) != scenes.end()) return Moment{std::nullopt, std::string(text)};
  if (constexpr std::string_view kFrame = "frame:"; text.starts_with(kFrame)) {
    const std::string_view digits = text.substr(kFrame.size());
    int64_t index = 0;
    if (digits.empty() || !AllDigits(digits)) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    // The same one-day limit counted in frames, tested before the index is turned into
    // nanoseconds.
    if (index > kLongestMomentSeconds * kDemoFramesPerSecond) return std::nullopt;
    return Moment{FrameStartNs(index), ""};
  }
  if (std::optional<int64_t> ns = ParseSeconds(text)) return Moment{ns, ""};
  return std::nullopt;
}

std::string MomentProblem(std::string_view option, std::string_view text, std::span<const std::string_view> scenes) {
  // A number, only too large: the run would have to be played that far before anything shows.
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // Meant for text ParseMoment has refused: "90000" or "86400.5" is well formed, so only its size
  // can be wrong. "1.2.3" fails the digit check after its first point and gets the general
  // message.
  if (!whole.empty() && AllDigits(whole) && (point == std::string_view::npos || AllDigits(text.substr(point + 1)))) {
    return std::string(option) + " goes at most to " + std::to_string(kLongestMomentSeconds) +
           " seconds, a day of virtual time, not '" + std::string(text) + "'";
  }
  std::string names;
  for (std::string_view n : scenes) names += (names.empty() ? "" : ", ") + std::string(n);
  return std::string(option) +
         " wants seconds of virtual time like 12.5, a frame like frame:875, or a scene: " + names + ", not '" +
         std::string(text) + "'";
}

}  // namespace gw
