// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "screen/Keyboard.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using namespace std::string_literals;
using test::TestMachine;

// Checks how PollKey hands over keys, first from keys planned on the headless display and then
// from a redirected standard input. A test plans keys with a time in nanoseconds, moves the
// simulated clock with AdvanceTo or Charge, and polls. PollKey takes no machine argument, so a
// TestMachine must exist before it is called. The pipe tests leave the clock alone and control
// what has been written instead.
constexpr int64_t kSecond = 1'000'000'000;

TEST(PollKey, TakesWaitingKeysOldestFirstAndNeverWaits) {
  TestMachine t;
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(t.machine.Now(), cost::kPollKey);  // nothing waiting: back at once

  t.display.PlanKey({100, "a"});
  t.display.PlanKey({200, "\0H"s});  // cursor up: code 0 and its scan code
  t.display.PlanKey({kSecond, " "});
  t.machine.AdvanceTo(500);
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), "\0H"s);
  EXPECT_EQ(PollKey(), "");  // the space has not gone down yet
  // The clock lands exactly on the planned time, and the key already counts as down.
  t.machine.AdvanceTo(kSecond);
  EXPECT_EQ(PollKey(), " ");
  EXPECT_EQ(PollKey(), "");
}

TEST(PollKey, KeysThatEnterNothingAreNotSeen) {
  TestMachine t;
  t.display.PlanKey({0, ""});  // a shift key
  t.display.PlanKey({0, "x"});
  EXPECT_EQ(PollKey(), "x");
  EXPECT_EQ(PollKey(), "");
}

TEST(PollKey, AFullBufferDropsTheSixteenthKey) {
  TestMachine t;
  for (int i = 0; i < 16; ++i) t.display.PlanKey({i, std::string(1, char('A' + i))});
  // Keys 0 to 15 are now due with no poll in between to free room. A to O fill the fifteen places,
  // P is lost, and the sixteenth poll adds an empty string.
  t.machine.AdvanceTo(100);
  std::string taken;
  for (int i = 0; i < 16; ++i) taken += PollKey();
  EXPECT_EQ(taken, "ABCDEFGHIJKLMNO");
}

// Plans a key at the moment PollKey reports, as the render's --scroller-frames does.
class KeyAtPoll : public RunObserver {
 public:
  explicit KeyAtPoll(HeadlessDisplay& display) : display_(display) {}
  void SceneStarts(std::string_view, int64_t) override {}
  void SceneEnds(std::string_view, int64_t, const Frame&) override {}
  void KeyPolled(int64_t atNs) override {
    polls.push_back(atNs);
    // The current poll is already in the list, so the key is planned during the third call, at
    // that call's own time.
    if (polls.size() == 3) display_.PlanKey({atNs, "k"});
  }
  std::vector<int64_t> polls;

 private:
  HeadlessDisplay& display_;
};

TEST(PollKey, TellsTheObserverFirstAndSeesAKeyPlannedThen) {
  TestMachine t;
  KeyAtPoll observer(t.display);
  t.machine.observer = &observer;
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "k");
  // The times 0, 1 and 2 poll costs show that the observer is told before the poll's own cost is
  // charged.
  EXPECT_EQ(observer.polls, (std::vector<int64_t>{0, cost::kPollKey, 2 * cost::kPollKey}));
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseWriteEnd();
    close(fds_[0]);
  }
  int ReadEnd() const { return fds_[0]; }
  void Write(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void CloseWriteEnd() {
    // The -1 marks the end as closed, so the destructor can call this again without closing a
    // descriptor number that may since have been reused.
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(PollKey, RedirectedStandardInputGivesOneByteAPollAndEndsTheProgramAtItsEnd) {
  Pipe input;
  MachineSettings settings;
  settings.standardInputFd = input.ReadEnd();
  TestMachine t(settings);
  t.display.PlanKey({0, "k"});  // the keyboard is not read while standard input stands in for it

  EXPECT_EQ(PollKey(), "");  // nothing written yet: no waiting
  input.Write("q\0\xe0"s);
  EXPECT_EQ(PollKey(), "q");
  EXPECT_EQ(PollKey(), "\0"s);
  EXPECT_EQ(PollKey(), "\xe0");
  // The pipe is empty but its write end is open, which means "nothing yet" and not the end of
  // input.
  EXPECT_EQ(PollKey(), "");
  input.CloseWriteEnd();
  // Starts at a value no normal end gives, so a PollKey that returns without throwing fails the
  // check below.
  int status = -1;
  try {
    PollKey();
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  t.machine.CollectKeys(t.machine.Now());
  EXPECT_EQ(t.machine.keys.Take(), "k");  // not taken by PollKey: still there for a pause to see
}

TEST(PollKey, ADeviceSuchAsDevNullLeavesTheKeyboardInCharge) {
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  MachineSettings settings;
  settings.standardInputFd = fd;
  TestMachine t(settings);
  // /dev/null reports its end at the first read. If it were accepted as input, the first poll
  // would end the program.
  EXPECT_FALSE(t.machine.Stdin().has_value());
  t.display.PlanKey({0, "z"});
  t.machine.Charge(1);
  EXPECT_EQ(PollKey(), "z");
  close(fd);
}

}  // namespace
}  // namespace gw
