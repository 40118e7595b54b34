// SPDX-License-Identifier: GPL-2.0-or-later
// seek-check: random moves in time against straight runs, from the core and the standard
// library alone (so it runs natively and under node). Each sequence is a live run, played as the
// player plays it (moves leave the run for a fresh machine that starts from the nearest
// checkpoint; one store of checkpoints serves every sequence of a clock, whatever its keys), with
// random moves: 5 s back and on, a scene back and on, the start, a frame back and on, a jump to
// any moment (the page's timeline), playing on for a while, the frames of a span, playing
// backwards for a while (and on to the start), and keys typed, after a rewind too.
// Every frame shown live must be the frame of that moment in a straight run, from the start and
// without checkpoints, of the run model's clock and keys; after each move the first frame shown
// must be the move's target. Playing backwards must show every frame before the one it began at,
// one by one, and go on from the last it showed.
//
//   seek-check [--sequences N] [--seed S]
//
// Prints what it checked and exits 0, or names the first difference and exits 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/Checkpoints.h"
#include "frontends/host/PlayBackwards.h"
#include "frontends/host/Seeking.h"
#include "headless/HeadlessDisplay.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

using namespace gw;

constexpr int64_t kS = 1'000'000'000;
constexpr int kFps = 70;
// Moves go no further: far enough into the scroller (the first pass of its text ends at 120.49 s)
// for moves in the rounds after it, which the checkpoints see repeat.
constexpr int64_t kHorizonNs = 250 * kS;

int64_t FrameMoment(int64_t index) { return FrameMomentNs(index, kFps); }
int64_t FirstFrameIndexAtOrAfter(int64_t atNs) {
  int64_t i = atNs * kFps / kS;
  while (FrameMoment(i) < atNs) ++i;
  while (i > 0 && FrameMoment(i - 1) >= atNs) --i;
  return i;
}

// The picture of a frame (mode, size, palette in use, pixels) as 64 bits: four lanes of words,
// each multiplied and folded, then the lanes mixed.
uint64_t PictureHash(const Frame& f) {
  uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ uint64_t(f.mode), 0xC2B2AE3D27D4EB4Full ^ uint64_t(f.width),
                      0x165667B19E3779F9ull ^ uint64_t(f.height), 0xD6E8FEB86659FD93ull ^ uint64_t(f.paletteSize)};
  auto mix = [](uint64_t& h, uint64_t word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  };
  for (int i = 0; i < f.paletteSize; ++i) {
    const Rgb6& c = (*f.palette)[size_t(i)];
    mix(lane[i & 3], uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(i) << 24);
  }
  const size_t bytes = size_t(f.width) * size_t(f.height);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    uint64_t words[4];
    std::memcpy(words, f.pixels + i, 32);
    for (int k = 0; k < 4; ++k) mix(lane[k], words[k]);
  }
  for (; i < bytes; ++i) mix(lane[0], f.pixels[i] | uint64_t(i) << 8);
  uint64_t h = 0;
  for (uint64_t l : lane) mix(h, l);
  return h;
}

std::string KeysText(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& k : keys) text += std::to_string(k.atNs) + ":" + k.code + ",";
  return text;
}

// A straight run: every frame's picture up to the horizon, and where each scene started.
struct Straight {
  std::vector<uint64_t> frames;  // by frame index
  std::vector<int64_t> sceneStarts;
};

class StraightRuns {
 public:
  const Straight& Of(int64_t clock, const std::vector<KeyEvent>& keys) {
    const std::string name = std::to_string(clock) + "|" + KeysText(keys);
    auto it = runs_.find(name);
    if (it != runs_.end()) return it->second;
    Straight& run = runs_[name];
    struct Far {};
    struct Starts : RunObserver {
      std::vector<int64_t>& starts;
      explicit Starts(std::vector<int64_t>& s) : starts(s) {}
      void SceneStarts(std::string_view, int64_t atNs) override { starts.push_back(atNs); }
      void SceneEnds(std::string_view, int64_t, const Frame&) override {}
    } starts(run.sceneStarts);
    HeadlessDisplay display(keys);
    display.SetFrameSink([&](const Frame& frame) {
      if (frame.atNs > kHorizonNs + 2 * kSeekStepNs) throw Far{};
      run.frames.push_back(PictureHash(frame));
    });
    MachineSettings settings;
    settings.clockAtStartHundredths = clock;
    Machine machine(display, settings);
    machine.observer = &starts;
    try {
      RunProgram(machine, RunDemo);
    } catch (const Far&) {
    }
    return run;
  }
  size_t Count() const { return runs_.size(); }

 private:
  std::map<std::string, Straight> runs_;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "seek-check: %s\n", what.c_str());
  std::exit(1);
}

// Keys a person may type, at fixed moments so that runs repeat and their straight runs are
// made once: a key typed goes down at the first of these after the moment shown.
struct Typed {
  int64_t atNs;
  const char* code;
};
// Before the rings a key that enters a character ends the run after their first pass, Shift
// only ends a pause; from the rings on any key ends the run after the pass or at the scroller.
constexpr Typed kTypeable[] = {{3 * kS, " "},  {9'500'000'000, ""}, {20 * kS, ""},
                               {31 * kS, "b"}, {52 * kS, "c"},      {90 * kS, "d"}};

// The live display of one sequence: a random move each time the one before is done.
class RandomLive : public LiveDisplay {
 public:
  RandomLive(std::mt19937_64& random, StraightRuns& straight, const RunModel& model, Checkpoints& checkpoints,
             int moves)
      : random_(random), straight_(straight), model_(model), checkpoints_(checkpoints), movesLeft_(moves) {}

  void Present(const Frame& frame) override {
    if (quit_) return;  // the start-up text mode, back after the quit
    ++framesChecked;
    const Straight& run = straight_.Of(model_.clockHundredths, model_.keys);
    const int64_t index = FirstFrameIndexAtOrAfter(frame.atNs);
    if (FrameMoment(index) != frame.atNs) Fail("a frame at " + std::to_string(frame.atNs) + " ns, no frame moment");
    if (size_t(index) >= run.frames.size() || run.frames[size_t(index)] != PictureHash(frame)) {
      Fail("the frame at " + std::to_string(frame.atNs) + " ns differs from the straight run's (clock " +
           std::to_string(model_.clockHundredths) + ", keys " + KeysText(model_.keys) + ", " + moveName_ + ")");
    }
    if (expectFirst_) {
      if (*expectFirst_ >= 0 && frame.atNs != *expectFirst_) {
        Fail(std::string(moveName_) + ": the first frame is at " + std::to_string(frame.atNs) + " ns, not " +
             std::to_string(*expectFirst_));
      }
      if (*expectFirst_ == kSceneStart && std::none_of(run.sceneStarts.begin(), run.sceneStarts.end(), [&](int64_t s) {
            return FirstFrameIndexAtOrAfter(s) == index;
          })) {
        Fail(std::string(moveName_) + ": the first frame at " + std::to_string(frame.atNs) + " ns starts no scene");
      }
      expectFirst_.reset();
    }
    shownNs_ = frame.atNs;
    if (pending_ || --playOn_ > 0) return;
    NextMove();
  }
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override {
    askedNs_ = std::max(askedNs_, untilNs);
    if (pending_ && pending_->atNs <= untilNs) {
      KeyEvent key = *pending_;
      pending_.reset();
      ++keysTyped;
      return key;
    }
    return std::nullopt;
  }
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return quit_; }
  void GoLiveAt(int64_t atNs, bool paused) override {
    // Playing backwards that ran out of frames reached the start: the run stands still there.
    if (std::exchange(backwards_, false) && backwardsLeft_ >= 0) {
      if (atNs != 0 || !paused) Fail("playing backwards to the start: not paused at 0 s");
      ++startsReached;
    }
    paused_ = paused;
    askedNs_ = std::max(askedNs_, atNs);
    expectFirst_ = planned_ ? *planned_ : atNs;
    planned_.reset();
  }
  std::optional<TimeCommand> TakeTimeCommand() override { return std::exchange(command_, std::nullopt); }
  bool Paused() override { return paused_; }
  void ShowPosition(std::string_view, int64_t) override {}
  std::optional<int64_t> ShownFrameNs() override { return shownNs_; }

  void BeginBackwards(int64_t fromNs) override {
    if (fromNs != shownNs_) Fail("playing backwards from " + std::to_string(fromNs) + " ns, not the frame shown");
    // It goes on from the last frame it shows, or from the start, paused, once there.
    planned_ = 0;
    backwards_ = true;
    // Now and then long enough to reach the start.
    backwardsLeft_ = 1 + int(random_() % 4 == 0 ? random_() % 12000 : random_() % 200);
  }
  bool PresentBackwards(const Frame& frame) override {
    if (backwardsLeft_-- <= 0) return false;
    const Straight& run = straight_.Of(model_.clockHundredths, model_.keys);
    const int64_t index = FirstFrameIndexAtOrAfter(frame.atNs);
    if (FrameMoment(index) != frame.atNs || FrameMoment(index + 1) != shownNs_) {
      Fail("playing backwards, the frame at " + std::to_string(frame.atNs) + " ns came after the one at " +
           std::to_string(shownNs_) + " ns");
    }
    if (size_t(index) >= run.frames.size() || run.frames[size_t(index)] != PictureHash(frame)) {
      Fail("playing backwards, the frame at " + std::to_string(frame.atNs) + " ns differs from the straight run's");
    }
    ++framesChecked;
    ++framesBackwards;
    shownNs_ = frame.atNs;
    planned_ = frame.atNs;
    return true;
  }

  int64_t framesChecked = 0, framesBackwards = 0, startsReached = 0, moves = 0, keysTyped = 0;
  bool typing = true;  // false in a replay, which takes no keys

 private:
  static constexpr int64_t kSceneStart = -2;

  void NextMove() {
    if (movesLeft_-- <= 0) {
      quit_ = true;
      return;
    }
    ++moves;
    playOn_ = 1;
    planned_.reset();  // a command the run left aside (a frame back from the first) moved nothing
    const int64_t index = FirstFrameIndexAtOrAfter(shownNs_);
    auto frameAt = [](int64_t atNs) { return FrameMoment(FirstFrameIndexAtOrAfter(atNs)); };
    // Past the horizon every move goes back.
    const int choice = shownNs_ > kHorizonNs ? 0 : int(random_() % 13);
    switch (choice) {
      case 0:
        command_ = TimeCommand::Back;
        moveName_ = "5 s back";
        planned_ = frameAt(std::max<int64_t>(0, shownNs_ - kSeekStepNs));
        break;
      case 1:
        command_ = TimeCommand::Forward;
        moveName_ = "5 s on";
        planned_ = frameAt(shownNs_ + kSeekStepNs);
        break;
      case 2:
        command_ = TimeCommand::PreviousScene;
        moveName_ = "the scene before";
        planned_ = kSceneStart;
        break;
      case 3:
        command_ = TimeCommand::NextScene;
        moveName_ = "the next scene";
        planned_ = kSceneStart;
        break;
      case 4:
        command_ = TimeCommand::ToStart;
        moveName_ = "the start";
        planned_ = 0;
        break;
      case 5:
        if (index == 0) return NextMove();
        command_ = TimeCommand::StepBack;
        moveName_ = "a frame back";
        planned_ = FrameMoment(index - 1);
        break;
      case 6:
        command_ = TimeCommand::StepForward;
        moveName_ = "a frame on";
        planned_ = FrameMoment(index + 1);
        break;
      case 7:
      case 8: {
        // A jump to any moment, as the page's timeline makes one.
        const int64_t atNs = int64_t(random_() % uint64_t(kHorizonNs));
        moveName_ = "a jump";
        planned_ = frameAt(atNs);
        throw SeekRequest{SeekTarget{atNs, std::nullopt, false}};
      }
      case 9:
        moveName_ = "playing on";
        playOn_ = 1 + int(random_() % 100);
        break;
      case 10: {
        // Playing backwards: the frames of the half second up to here, each the straight run's.
        moveName_ = "playing backwards";
        const Straight& run = straight_.Of(model_.clockHundredths, model_.keys);
        const std::vector<OwnedFrame> span =
            FramesOfSpan(model_, checkpoints_, kFps, std::max<int64_t>(0, shownNs_ - kS / 2), shownNs_ + 1);
        if (span.empty() || span.back().atNs != shownNs_) {
          Fail("playing backwards from " + std::to_string(shownNs_) + " ns: no frame there");
        }
        for (auto frame = span.rbegin(); frame != span.rend(); ++frame) {
          const size_t at = size_t(FirstFrameIndexAtOrAfter(frame->atNs));
          if (at >= run.frames.size() || run.frames[at] != PictureHash(frame->View())) {
            Fail("playing backwards, the frame at " + std::to_string(frame->atNs) +
                 " ns differs from the straight run's");
          }
          ++framesChecked;
        }
        break;
      }
      case 11:
        command_ = TimeCommand::Backwards;
        moveName_ = "playing backwards";
        break;
      default: {
        // A key, at the first typeable moment after everything asked so far.
        moveName_ = "a key";
        const int64_t after = std::max(askedNs_, shownNs_) + kS / 10;
        const Typed* next = std::find_if(std::begin(kTypeable), std::end(kTypeable),
                                         [after](const Typed& t) { return t.atNs > after; });
        if (!typing || next == std::end(kTypeable)) return NextMove();
        pending_ = KeyEvent{next->atNs, next->code};
        break;
      }
    }
  }

  std::mt19937_64& random_;
  StraightRuns& straight_;
  const RunModel& model_;
  Checkpoints& checkpoints_;
  int movesLeft_;
  int playOn_ = 1;
  int backwardsLeft_ = 0;
  bool backwards_ = false;  // playing backwards, until the run goes live again
  int64_t shownNs_ = 0, askedNs_ = 0;
  bool paused_ = false, quit_ = false;
  std::optional<TimeCommand> command_;
  std::optional<KeyEvent> pending_;
  std::optional<int64_t> planned_;      // where the move asked for goes
  std::optional<int64_t> expectFirst_;  // where the frame first shown live must be
  std::string moveName_ = "the start";
};

}  // namespace

int main(int argc, char** argv) {
  int sequences = 2000;
  uint64_t seed = 20270104;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sequences") == 0) {
      sequences = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      Fail(std::string("unknown option ") + argv[i] + " (--sequences N, --seed S)");
    }
  }
  std::mt19937_64 random(seed);
  StraightRuns straight;
  // Two clocks, each with its own store of checkpoints shared by all its sequences.
  const int64_t clocks[] = {kDefaultClockHundredths, 7 * 360'000 + 5 * 6'000 + 933};
  Checkpoints stores[2];
  int64_t frames = 0, backwards = 0, starts = 0, moves = 0, typed = 0, replays = 0;
  for (int s = 0; s < sequences; ++s) {
    const size_t which = size_t(random() % 2);
    RunModel model;
    model.clockHundredths = clocks[which];
    // One sequence in five replays a run of keys it does not change.
    if (random() % 5 == 0) {
      model.replay = true;
      ++replays;
      const std::vector<KeyEvent> replayed[] = {
          {}, {{9'500'000'000, ""}}, {{9'500'000'000, ""}, {20 * kS, ""}, {90 * kS, "d"}}, {{31 * kS, "b"}}};
      model.keys = replayed[random() % 4];
    }
    RandomLive live(random, straight, model, stores[which], 2 + int(random() % 6));
    live.typing = !model.replay;
    MachineSettings settings;
    settings.clockAtStartHundredths = model.clockHundredths;
    std::optional<SeekTarget> target;
    for (;;) {
      SeekingDisplay seeking(live, live, model, nullptr, target, kFps, &stores[which]);
      Machine machine(seeking, settings);
      machine.observer = &seeking;
      try {
        seeking.Play(machine);
      } catch (const SeekRequest& seek) {
        target = seek.target;
        if (target->backwards) target = PlayBackwards(live, model, stores[which], kFps, target->atNs);
        continue;
      }
      break;
    }
    frames += live.framesChecked;
    backwards += live.framesBackwards;
    starts += live.startsReached;
    moves += live.moves;
    typed += live.keysTyped;
  }
  size_t kept = 0, bytes = 0;
  for (const Checkpoints& c : stores) {
    kept += c.Count();
    bytes += c.Bytes();
  }
  std::printf(
      "seek-check: %d sequences (%lld replays), %lld moves, %lld keys typed, %lld frames (%lld played "
      "backwards, %lld times to the start) equal to %zu straight runs; %zu checkpoints kept, %.1f MB\n",
      sequences, (long long)replays, (long long)moves, (long long)typed, (long long)frames, (long long)backwards,
      (long long)starts, straight.Count(), kept, double(bytes) / 1e6);
  return 0;
}
