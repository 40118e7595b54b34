// SPDX-License-Identifier: GPL-2.0-or-later
#include "headless/ScrollerKey.h"

namespace gw {

void ScrollerKey::SceneStarts(std::string_view name, int64_t) {
  if (name == SceneNames().back()) polls_ = 0;
}

void ScrollerKey::KeyPolled(int64_t atNs) {
  if (polls_ < 0 || frames_ < 0) return;
  // With frames_ at 2, the third poll plans the key; the count then moves past it, so no second
  // follows.
  if (polls_++ == frames_) display_.PlanKey({atNs, " "});
}

}  // namespace gw
