// SPDX-License-Identifier: GPL-2.0-or-later
// An observer for effect tests: records the scenes a run starts and ends with their last
// screens, counts key polls, and lets a test plan a key at a scene start or at a poll.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"

namespace gw::test {

class RunWatcher : public RunObserver {
 public:
  explicit RunWatcher(Machine& machine) : machine_(machine) { machine_.observer = this; }
  ~RunWatcher() override { machine_.observer = nullptr; }

  std::vector<std::string> started;
  std::map<std::string, int64_t> startNs;
  std::map<std::string, OwnedFrame> endScreens;
  std::vector<int64_t> pollNs;  // the moment of every key poll, in order
  std::function<void(std::string_view name, int64_t atNs)> onSceneStart;
  std::function<void(int poll, int64_t atNs)> onKeyPoll;  // poll counts from 1

  void SceneStarts(std::string_view name, int64_t atNs) override {
    started.emplace_back(name);
    startNs[std::string(name)] = atNs;
    if (onSceneStart) onSceneStart(name, atNs);
  }
  void SceneEnds(std::string_view name, int64_t, const Frame& screen) override {
    endScreens.insert_or_assign(std::string(name), OwnedFrame::Of(screen));
  }
  void KeyPolled(int64_t atNs) override {
    pollNs.push_back(atNs);
    if (onKeyPoll) onKeyPoll(int(pollNs.size()), atNs);
  }

 private:
  Machine& machine_;
};

}  // namespace gw::test
