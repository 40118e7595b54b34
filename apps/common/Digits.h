// SPDX-License-Identifier: GPL-2.0-or-later
// Plain decimal digits in command-line values, and the whole numbers and sizes made of them.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace gw {

// Whether a piece of a command-line value is one or more decimal digits and nothing else.
inline bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number of plain digits (no sign, no spaces, no base prefix) within least..most.
inline std::optional<int64_t> WholeNumber(std::string_view text, int64_t least, int64_t most) {
  if (!AllDigits(text)) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

// "WxH" (or "WXH"): two whole numbers within least..most, as WIDTH and HEIGHT.
inline std::optional<std::pair<int64_t, int64_t>> WidthByHeight(std::string_view text, int64_t least, int64_t most) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> w = WholeNumber(text.substr(0, x), least, most);
  const std::optional<int64_t> h = WholeNumber(text.substr(x + 1), least, most);
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

}  // namespace gw
