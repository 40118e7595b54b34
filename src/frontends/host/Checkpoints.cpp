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

const Checkpoints::Entry* Checkpoints::Find(const SeekTarget& target, const std::vector<KeyEvent>& keys) const {
  const KeyHistory wanted{keys, std::numeric_limits<int64_t>::max()};
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (Reaches(*it, target) && SameRun(it->keys, wanted)) return &*it;
  }
  return nullptr;
}

std::optional<Checkpoints::Found> Checkpoints::Nearest(const SeekTarget& target,
                                                       const std::vector<KeyEvent>& keys) const {
  const Entry* e = Find(target, keys);
  if (!e) return std::nullopt;
  Found found{e->checkpoint, e->keys};
  found.checkpoint.machine.screen.pixels = UnpackRuns(e->pixels, e->pixelCount);
  return found;
}

std::optional<int64_t> Checkpoints::NearestMoment(const SeekTarget& target, const std::vector<KeyEvent>& keys) const {
  const Entry* e = Find(target, keys);
  return e ? std::optional<int64_t>(e->checkpoint.machine.nowNs) : std::nullopt;
}

bool Checkpoints::Due(int64_t atNs, const KeyHistory& keys) const {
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
  for (const Entry& e : entries_) {
    if (e.checkpoint.machine.nowNs == atNs && e.checkpoint.scene == checkpoint.scene &&
        e.checkpoint.loop.has_value() == checkpoint.loop.has_value()) {
      return;  // this very moment is kept already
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
      if (entries_[i].checkpoint.loop.has_value()) loops.push_back(i);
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
