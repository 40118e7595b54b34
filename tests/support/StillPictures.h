// SPDX-License-Identifier: GPL-2.0-or-later
// The pictures a display showed and for how long: consecutive identical frames merged.
#pragma once

#include <vector>

#include "headless/HeadlessDisplay.h"

namespace gw::test {

struct StillPicture {
  OwnedFrame frame;
  int64_t fromNs = 0, untilNs = 0;
  double Seconds() const { return double(untilNs - fromNs) / 1e9; }
};

// Collects every presented frame of `display` into runs of identical pictures.
class StillPictureRecorder {
 public:
  explicit StillPictureRecorder(HeadlessDisplay& display) {
    display.SetFrameSink([this](const Frame& f) { Add(f); });
  }
  // The pictures shown for at least `seconds`, in order.
  std::vector<StillPicture> HeldFor(double seconds) const {
    std::vector<StillPicture> held;
    for (const StillPicture& p : pictures_) {
      if (p.Seconds() >= seconds) held.push_back(p);
    }
    return held;
  }

 private:
  void Add(const Frame& f) {
    if (!pictures_.empty()) {
      StillPicture& last = pictures_.back();
      last.untilNs = f.atNs;
      if (last.frame.SamePicture(f)) return;
    }
    pictures_.push_back({OwnedFrame::Of(f), f.atNs, f.atNs});
  }
  std::vector<StillPicture> pictures_;
};

}  // namespace gw::test
