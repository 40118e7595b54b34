// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the run: its hooks (PageHooks.cpp) serve the page's script and look at the
// run through each pass.
#pragma once

#include <exception>
#include <optional>

#include "frontends/host/LiveRun.h"
#include "frontends/web/WebDisplay.h"

namespace gw::page {

// The display the hooks serve, set before the first run.
void Serve(gw::WebDisplay& display);

// Each pass of the run on the page: the test hook and the timeline look at it.
class PagePass : public gw::LivePass {
 public:
  // `aimedByLink`: the run's target is the link's t=, which may lie past the run's end.
  PagePass(gw::RunModel& model, bool aimedByLink);
  gw::Display& Chain(const std::optional<gw::SeekTarget>& target) override;
  gw::RunObserver* Observer() override;
  void Begins(gw::Machine& machine, gw::SeekingDisplay& seeking) override;
  void Over() override;
  int Ended(gw::Machine& machine, gw::SeekingDisplay& seeking, int status, std::exception_ptr error) override;
  // Where the run ended, when it never reached the link's moment.
  const std::optional<int64_t>& PastTheEndAtNs() const { return pastTheEndAtNs_; }
  // The link's target, as the first pass was given it.
  const std::optional<gw::SeekTarget>& Target() const { return target_; }

 private:
  gw::RunModel& model_;
  bool aimedByLink_;
  int passes_ = 0;
  std::optional<gw::SeekTarget> target_;
  std::optional<int64_t> pastTheEndAtNs_;
};

// A run ended: its last picture drawn, the page offers to play again. -1 to play again from the
// start, or a moment of the run just ended to go back to (the timeline).
double EndOfRun();

}  // namespace gw::page
