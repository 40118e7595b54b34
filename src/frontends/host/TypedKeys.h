// SPDX-License-Identifier: GPL-2.0-or-later
// The keys as a person types them, on their way to the run, the same in the window and the page.
// Shift, Ctrl and Alt going down may start one of the player's own chords (Ctrl+F5, Alt+Left,
// Shift+Right in the page), however slowly the chord is typed, so they are held until that is
// known: a chord takes them along and none reaches the run; a key for the demo, or their own
// key-up with no chord, shows they were alone, and they go to the run at the moment they went
// down. The run has gone on meanwhile, answering "no key" for moments after that one: such a
// key is late, and the run is played again with it put in at its moment (the run is exact, so
// what follows is what the run would have shown). Until then the picture is the run's without it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/Pacing.h"
#include "platform/Keys.h"

namespace gw {

class TypedKeys {
 public:
  explicit TypedKeys(Pacing& pacing) : pacing_(pacing) {}

  // A modifier (named as its display names it) went down at real `realNs`: held.
  void ModifierDown(std::string_view name, int64_t realNs);
  // A held modifier went up with no chord since: it and those held with it go to the run.
  void ModifierUp(std::string_view name);
  // One of the player's chords: the modifiers held were its own.
  void Chord() { held_.clear(); }
  // A key for the demo that went down at real `realNs`; the modifiers held go before it.
  void Add(int64_t realNs, std::string code);
  // The keyboard went elsewhere (Alt+Tab): the modifiers held were the desktop's.
  void Blur() { held_.clear(); }
  // Forgets every key not yet taken, held or not (the run they were typed for is left).
  void Clear();
  // Keys that went down at or after real `fromNs` count as going down at `toNs` (a pause held
  // them).
  void Postpone(int64_t fromNs, int64_t toNs);

  bool Holding() const { return !held_.empty(); }
  // Whether a key is waiting whose moment is at or before `untilNs` (a wait for a key may end).
  bool ReadyBy(int64_t untilNs) const;
  // The run's "a key by `untilNs`?": the oldest waiting key at its moment, or nothing. Never a
  // late key (see Late).
  std::optional<KeyEvent> KeyBy(int64_t untilNs);
  // Whether a waiting key belongs to a moment the run has already passed without it.
  bool Late() const;
  // Every waiting key, held ones aside, taken at its moment, oldest first.
  std::vector<KeyEvent> TakeAll();

 private:
  struct Key {
    int64_t realNs = 0;
    std::string code;
    std::optional<int64_t> atNs;  // a modifier's: the virtual moment it went down at
    std::string name;             // a held modifier's
  };
  int64_t MomentOf(const Key& key) const { return key.atNs ? *key.atNs : pacing_.KeyMoment(key.realNs); }
  void LetHeldGo();

  Pacing& pacing_;
  std::vector<Key> held_;
  std::deque<Key> keys_;
};

}  // namespace gw
