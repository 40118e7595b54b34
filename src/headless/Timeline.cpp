// SPDX-License-Identifier: GPL-2.0-or-later
#include "headless/Timeline.h"

#include <cstdio>

namespace gw {

std::string VirtualSeconds(int64_t ns) {
  // Adding half a microsecond before the division rounds a non-negative moment: 1'499 ns gives 1,
  // 1'500 gives 2. The padding below keeps leading zeros, so 1'000'005 us prints as "1.000005".
  const int64_t us = (ns + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1'000'000),
                static_cast<long long>(us % 1'000'000));
  return text;
}

std::string TimelineLine(std::string_view name, int64_t startNs, int64_t endNs) {
  return std::string(name) + ' ' + VirtualSeconds(startNs) + ' ' + VirtualSeconds(endNs) + '\n';
}

}  // namespace gw
