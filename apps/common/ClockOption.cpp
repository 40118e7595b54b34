// SPDX-License-Identifier: GPL-2.0-or-later
#include "ClockOption.h"

#include <ctime>

#include "Digits.h"

namespace gw {

namespace {

// Turns a typed time of day, or the host's local clock, into hundredths of a second since
// midnight. Both paths end in the same arithmetic, so 23:59:59.99 becomes 8639999. Refused text
// yields nothing, and the caller words the error with ClockProblem.
int64_t Hundredths(int h, int m, int s, int c) { return ((int64_t(h) * 60 + m) * 60 + s) * 100 + c; }

}  // namespace

std::optional<int64_t> ParseClock(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 1 || colon > 2) return std::nullopt;
  const std::string_view hh = text.substr(0, colon), rest = text.substr(colon + 1);
  // MM:SS, then a point and one or two digits of hundredths if any: ".5" is half a second.
  if (rest.size() != 5 && rest.size() != 7 && rest.size() != 8) return std::nullopt;
  // The length check above is what makes rest[2] and rest[5] exist.
  if (rest[2] != ':' || (rest.size() > 5 && rest[5] != '.')) return std::nullopt;
  const std::string_view mm = rest.substr(0, 2), ss = rest.substr(3, 2), cc = rest.size() > 5 ? rest.substr(6) : "00";
  if (!AllDigits(hh) || !AllDigits(mm) || !AllDigits(ss) || !AllDigits(cc)) return std::nullopt;
  auto value = [](std::string_view d) { return d.size() == 1 ? d[0] - '0' : (d[0] - '0') * 10 + (d[1] - '0'); };
  // A single digit after the point is tenths: ".5" gives c = 50, while ".05" gives 5.
  const int h = value(hh), m = value(mm), s = value(ss), c = cc.size() == 1 ? value(cc) * 10 : value(cc);
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return Hundredths(h, m, s, c);
}

std::string ClockProblem(std::string_view text, std::string_view option) {
  return std::string(option) + " wants a time of day HH:MM:SS or HH:MM:SS.cc, from 00:00:00 to 23:59:59.99, not '" +
         std::string(text) + "'";
}

int64_t LocalTimeHundredths() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // The division truncates, so 999,999,999 ns gives 99 and cannot carry into the next second.
  return Hundredths(local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 10'000'000));
}

}  // namespace gw
