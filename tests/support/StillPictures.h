// The pictures a display showed and for how long: consecutive identical frames merged.
#pragma once

#include <vector>

#include "frontends/capture/HeadlessDisplay.h"

namespace gw::test {

struct StillPicture {
  FrameCopy frame;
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
      const size_t n = size_t(f.width) * size_t(f.height);
      if (last.frame.mode == f.mode && last.frame.palette == *f.palette &&
          std::equal(f.pixels, f.pixels + n, last.frame.pixels.begin())) {
        return;
      }
    }
    pictures_.push_back({FrameCopy::Of(f), f.atNs, f.atNs});
  }
  std::vector<StillPicture> pictures_;
};

}  // namespace gw::test
