// SPDX-License-Identifier: GPL-2.0-or-later
// The checkpoints of a run, kept as it plays: every scene's start, and one a second inside the
// long scenes' loops. A move in time restores the latest one at or before its target and plays
// on from there, so no move replays much more than a second of the run (bench/SeekBench).
//
// A checkpoint belongs to the run of the keys it was given: it stays good for any run whose keys
// are the same up to the moment it had asked for keys until. Screen memory, most of a
// checkpoint, is kept as runs (bench/CheckpointBench: 2.9 kB in the scroller, 2-4 kB in the
// text scenes, 39-57 kB in the rings and the figure; the difference from the checkpoint before
// packs no smaller in all, and would tie each checkpoint to another). That is 1 MB for the
// two-minute run and 1.6 MB after an hour in the scroller (below). Beyond a budget the oldest
// loop checkpoints are thinned out, every other one, so memory stays bounded however long a run
// of keys that keep coming plays.
//
// The closing scroller repeats itself until a key: where its text comes round to its start, the
// machine and the loop are as they were the last time there, and the stretch between looked at
// no clock. From then on the run is that stretch over and over, so each of its checkpoints stands
// for the same moment of every later round too: a move far ahead in it costs at most a second
// of replay, however far it goes, and the run keeps no more checkpoints than its rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/Checkpoint.h"
#include "platform/Keys.h"

namespace gw {

struct SeekTarget;

// The keys a run has been given and how far it has asked for them: what a checkpoint's moment
// depends on.
struct KeyHistory {
  std::vector<KeyEvent> given;
  int64_t askedUntilNs = -1;
};

// True when both can be of one run: the one that asked less far was given exactly the other's
// keys up to where it asked.
bool SameRun(const KeyHistory& a, const KeyHistory& b);

class Checkpoints {
 public:
  static constexpr int64_t kSpacingNs = 1'000'000'000;
  static constexpr size_t kBudgetBytes = size_t(40) << 20;

  // The run these are of: its clock at start and frame rate. Another run's checkpoints go.
  void ForRun(int64_t clockHundredths, int framesPerSecond);

  struct Found {
    Checkpoint checkpoint;
    KeyHistory keys;
  };
  // The latest checkpoint from which the run of `keys` shows `target`'s frame (none before it
  // shown yet), decoded; nothing when only the run's start is.
  std::optional<Found> Nearest(const SeekTarget& target, const std::vector<KeyEvent>& keys) const;
  // The machine's moment in that checkpoint, without decoding it.
  std::optional<int64_t> NearestMoment(const SeekTarget& target, const std::vector<KeyEvent>& keys) const;

  // Whether a run at `atNs` with `keys` has no checkpoint within this spacing's step yet.
  bool Due(int64_t atNs, const KeyHistory& keys) const;
  // Keeps `checkpoint` (a scene start already kept is not kept twice); those of another run of
  // other keys go.
  void Add(Checkpoint checkpoint, const KeyHistory& keys);

  size_t Count() const { return entries_.size(); }
  // Memory held, in bytes (the encoded screens, the loops' arrays and the rest).
  size_t Bytes() const { return bytes_; }

 private:
  struct Entry {
    Checkpoint checkpoint;        // its screen pixels are in `pixels`
    std::vector<uint8_t> pixels;  // run-length encoded
    size_t pixelCount = 0;
    KeyHistory keys;
    int64_t lastFrameNs = -1;  // the last frame shown before it
    size_t bytes = 0;
    // Where the loop came round: the run repeats with this period from the round before on.
    int64_t periodNs = 0;
  };
  // A checkpoint to play from: an entry, moved on by whole rounds of a repeating run.
  struct Choice {
    const Entry* entry = nullptr;
    int64_t shiftNs = 0;
  };
  void ThinOut();
  Choice Find(const SeekTarget& target, const std::vector<KeyEvent>& keys) const;
  // The latest entry moved on by whole rounds towards `target` (none when the run has not been
  // seen to repeat, or none moves past `best`).
  Choice InLaterRound(const SeekTarget& target, const std::vector<KeyEvent>& keys, Choice best) const;
  // Whether the round `later` of the loop shows the run as it was at the round `earlier`.
  bool Repeats(const Entry& earlier, const Entry& later) const;

  int64_t clockHundredths_ = -1;
  int framesPerSecond_ = 0;
  std::vector<Entry> entries_;  // by moment
  size_t bytes_ = 0;
};

// Screen memory as runs: a byte n below 128 is followed by n + 1 bytes as they are; n from 128
// on by one byte that repeats n - 126 times.
std::vector<uint8_t> PackRuns(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> UnpackRuns(const std::vector<uint8_t>& packed, size_t count);

}  // namespace gw
