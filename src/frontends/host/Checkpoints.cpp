// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Checkpoints.h"

#include <algorithm>
#include <limits>

#include "frontends/host/Seeking.h"

namespace gw {

namespace {

bool SameKey(const KeyEvent& a, const KeyEvent& b) { return a.atNs == b.atNs && a.code == b.code; }

// Whether `entry` is at or before the frame `target` shows, so that the run from it shows that frame.
template <class Entry>
bool Reaches(const Entry& entry, const SeekTarget& target) {
  if (target.scene) {
    const Checkpoint& c = entry.checkpoint;
    return c.scene < *target.scene || (c.scene == *target.scene && !c.loop.has_value());
  }
  return entry.lastFrameNs < target.atNs;
}

// `c` as it is `shiftNs` later, whole rounds of a repeating run on: the same machine at a later
// moment, the frames due at its latest call shown, and the run asked for its keys that far.
void MoveOn(Checkpoint& c, KeyHistory& keys, int64_t shiftNs, int framesPerSecond) {
  MachineState& m = c.machine;
  m.nowNs += shiftNs;
  m.callStartNs += shiftNs;
  m.frameIndex = FrameIndexAt(m.callStartNs, framesPerSecond) + 1;
  m.nextFrameNs = FrameMomentNs(m.frameIndex, framesPerSecond);
  keys.askedUntilNs += shiftNs;
}

}  // namespace

bool SameRun(const KeyHistory& a, const KeyHistory& b) {
  const bool aFirst = a.askedUntilNs <= b.askedUntilNs;
  const KeyHistory& early = aFirst ? a : b;
  const KeyHistory& late = aFirst ? b : a;
  const size_t n = early.given.size();
  if (late.given.size() < n || !std::equal(early.given.begin(), early.given.end(), late.given.begin(), SameKey)) {
    return false;
  }
  return late.given.size() == n || late.given[n].atNs > early.askedUntilNs;
}

void Checkpoints::ForRun(int64_t clockHundredths, int framesPerSecond) {
  if (clockHundredths == clockHundredths_ && framesPerSecond == framesPerSecond_) return;
  clockHundredths_ = clockHundredths;
  framesPerSecond_ = framesPerSecond;
  entries_.clear();
  bytes_ = 0;
}

Checkpoints::Choice Checkpoints::Find(const SeekTarget& target, const std::vector<KeyEvent>& keys) const {
  const KeyHistory wanted{keys, std::numeric_limits<int64_t>::max()};
  Choice best;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (Reaches(*it, target) && SameRun(it->keys, wanted)) {
      best.entry = &*it;
      break;
    }
  }
  return InLaterRound(target, keys, best);
}

Checkpoints::Choice Checkpoints::InLaterRound(const SeekTarget& target, const std::vector<KeyEvent>& keys,
                                              Choice best) const {
  if (target.scene) return best;
  const KeyHistory wanted{keys, std::numeric_limits<int64_t>::max()};
  const Entry* round = nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend() && !round; ++it) {
    if (it->periodNs > 0 && SameRun(it->keys, wanted)) round = &*it;
  }
  if (!round) return best;
  // The stretch repeats from the first of its rounds on: the round before that one.
  const int64_t period = round->periodNs;
  int64_t since = round->checkpoint.machine.nowNs - period;
  for (const Entry& e : entries_) {
    if (e.periodNs == period && e.keys.given.size() == round->keys.given.size() && SameRun(e.keys, wanted)) {
      since = e.checkpoint.machine.nowNs - period;
      break;
    }
  }
  const auto moment = [](const Choice& c) { return c.entry->checkpoint.machine.nowNs + c.shiftNs; };
  for (const Entry& e : entries_) {
    const MachineState& m = e.checkpoint.machine;
    // One of the repeating stretch's: no key has come since it began.
    if (m.nowNs < since || e.checkpoint.scene != round->checkpoint.scene || !e.checkpoint.loop.has_value() ||
        e.keys.given.size() != round->keys.given.size() || !SameRun(e.keys, wanted)) {
      continue;
    }
    // Whole rounds on, its last frame still before the target, and no key of the run passed over.
    int64_t rounds = (target.atNs - 1 - m.callStartNs) / period;
    const size_t given = e.keys.given.size();
    if (given < keys.size()) rounds = std::min(rounds, (keys[given].atNs - 1 - e.keys.askedUntilNs) / period);
    if (rounds <= 0) continue;
    const Choice later{&e, rounds * period};
    if (!best.entry || moment(later) > moment(best)) best = later;
  }
  return best;
}

std::optional<Checkpoints::Found> Checkpoints::Nearest(const SeekTarget& target,
                                                       const std::vector<KeyEvent>& keys) const {
  const Choice choice = Find(target, keys);
  if (!choice.entry) return std::nullopt;
  Found found{choice.entry->checkpoint, choice.entry->keys};
  found.checkpoint.machine.screen.pixels = UnpackRuns(choice.entry->pixels, choice.entry->pixelCount);
  if (choice.shiftNs > 0) MoveOn(found.checkpoint, found.keys, choice.shiftNs, framesPerSecond_);
  return found;
}

std::optional<int64_t> Checkpoints::NearestMoment(const SeekTarget& target, const std::vector<KeyEvent>& keys) const {
  const Choice choice = Find(target, keys);
  if (!choice.entry) return std::nullopt;
  return choice.entry->checkpoint.machine.nowNs + choice.shiftNs;
}

bool Checkpoints::Due(int64_t atNs, const KeyHistory& keys) const {
  // A run seen to repeat, with no key since: the checkpoints of the round before stand for this
  // moment too, so a run left in the scroller keeps no more than its rounds.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->periodNs == 0) continue;
    if (it->checkpoint.machine.nowNs <= atNs && it->keys.given.size() == keys.given.size() && SameRun(it->keys, keys)) {
      return false;
    }
    break;
  }
  const int64_t from = atNs / kSpacingNs * kSpacingNs;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), from,
                             [](const Entry& e, int64_t ns) { return e.checkpoint.machine.nowNs < ns; });
  for (; it != entries_.end() && it->checkpoint.machine.nowNs < from + kSpacingNs; ++it) {
    if (SameRun(it->keys, keys)) return false;
  }
  return true;
}

void Checkpoints::Add(Checkpoint checkpoint, const KeyHistory& keys) {
  // Another run's checkpoints (keys dropped or typed since) are of no more use.
  std::erase_if(entries_, [&](const Entry& e) {
    if (SameRun(e.keys, keys)) return false;
    bytes_ -= e.bytes;
    return true;
  });
  const int64_t atNs = checkpoint.machine.nowNs;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Checkpoint& c = it->checkpoint;
    if (c.machine.nowNs == atNs && c.scene == checkpoint.scene && c.loop.has_value() == checkpoint.loop.has_value()) {
      if (c.sameLoop || !checkpoint.sameLoop) return;  // this very moment is kept already
      // Kept as a loop's top, it is its round too.
      bytes_ -= it->bytes;
      entries_.erase(it);
      break;
    }
  }
  Entry entry;
  std::vector<uint8_t>& pixels = checkpoint.machine.screen.pixels;
  entry.pixelCount = pixels.size();
  entry.pixels = PackRuns(pixels);
  std::vector<uint8_t>().swap(pixels);
  const int64_t frameIndex = checkpoint.machine.frameIndex;
  if (frameIndex > 0) {
    entry.lastFrameNs = FrameMomentNs(frameIndex - 1, framesPerSecond_);
  }
  // The loop's arrays are all the arrays the machine holds; its strings are short.
  entry.bytes = sizeof(Entry) + entry.pixels.capacity() + size_t(checkpoint.machine.arrayBytesInUse) + 1024 +
                keys.given.size() * sizeof(KeyEvent) + checkpoint.scenes.size() * sizeof(ScenePlayed);
  entry.checkpoint = std::move(checkpoint);
  entry.keys = keys;
  if (entry.checkpoint.sameLoop) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (!it->checkpoint.sameLoop || it->checkpoint.machine.nowNs >= atNs) continue;
      if (Repeats(*it, entry)) entry.periodNs = atNs - it->checkpoint.machine.nowNs;
      break;
    }
  }
  bytes_ += entry.bytes;
  auto at = std::upper_bound(entries_.begin(), entries_.end(), atNs,
                             [](int64_t ns, const Entry& e) { return ns < e.checkpoint.machine.nowNs; });
  entries_.insert(at, std::move(entry));
  if (bytes_ > kBudgetBytes) ThinOut();
}

void Checkpoints::ThinOut() {
  // Every other loop checkpoint of the older half goes, until the budget is met: the earlier a
  // moment, the further apart its checkpoints, and scene starts stay.
  while (bytes_ > kBudgetBytes) {
    std::vector<size_t> loops;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].checkpoint.loop.has_value() && !entries_[i].checkpoint.sameLoop) loops.push_back(i);
    }
    if (loops.size() < 2) return;
    std::vector<bool> drop(entries_.size(), false);
    for (size_t j = 1; j < loops.size() / 2 + 1; j += 2) drop[loops[j]] = true;
    size_t i = 0;
    std::erase_if(entries_, [&](const Entry& e) {
      if (!drop[i++]) return false;
      bytes_ -= e.bytes;
      return true;
    });
  }
}

bool Checkpoints::Repeats(const Entry& earlier, const Entry& later) const {
  const Checkpoint& a = earlier.checkpoint;
  const Checkpoint& b = later.checkpoint;
  const MachineState& x = a.machine;
  const MachineState& y = b.machine;
  // The frames due at the latest call are shown, so that the same machine later shows its own.
  const auto settled = [this](const MachineState& m) {
    return m.frameIndex == FrameIndexAt(m.callStartNs, framesPerSecond_) + 1;
  };
  return a.scene == b.scene && a.scenes == b.scenes && a.sameLoop == b.sameLoop && a.sameLoop(a.loop, b.loop) &&
         earlier.pixelCount == later.pixelCount && earlier.pixels == later.pixels && x.screen == y.screen &&
         x.keys == y.keys && x.randomState == y.randomState && x.arrayBytesInUse == y.arrayBytesInUse &&
         !x.standardInput && !y.standardInput && x.clockReads == y.clockReads &&
         x.nowNs - x.callStartNs == y.nowNs - y.callStartNs && settled(x) && settled(y) &&
         earlier.keys.given.size() == later.keys.given.size();
}

std::vector<uint8_t> PackRuns(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() / 16 + 16);
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 129 && bytes[i + run] == bytes[i]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(run + 126));
      out.push_back(bytes[i]);
      i += run;
      continue;
    }
    // Bytes as they are, up to the next run of two or more.
    size_t literal = 1;
    while (i + literal < n && literal < 128 && !(i + literal + 1 < n && bytes[i + literal] == bytes[i + literal + 1])) {
      ++literal;
    }
    out.push_back(uint8_t(literal - 1));
    out.insert(out.end(), bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i + literal));
    i += literal;
  }
  out.shrink_to_fit();
  return out;
}

std::vector<uint8_t> UnpackRuns(const std::vector<uint8_t>& packed, size_t count) {
  std::vector<uint8_t> out;
  out.reserve(count);
  size_t i = 0;
  while (i < packed.size()) {
    const uint8_t n = packed[i++];
    if (n < 128) {
      out.insert(out.end(), packed.begin() + ptrdiff_t(i), packed.begin() + ptrdiff_t(i + n + 1));
      i += size_t(n) + 1;
    } else {
      out.insert(out.end(), size_t(n) - 126, packed[i++]);
    }
  }
  return out;
}

}  // namespace gw
