// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/TypedKeys.h"

#include <algorithm>

namespace gw {

void TypedKeys::ModifierDown(std::string_view name, int64_t realNs) {
  // Held down, a modifier says nothing new.
  for (const Key& key : held_) {
    if (key.name == name) return;
  }
  Key key{realNs, "", std::nullopt, std::string(name)};
  // Its moment as the run's clock stands now: the clock may be set anew before it is known.
  if (pacing_.Started()) key.atNs = pacing_.DownMoment(realNs);
  held_.push_back(std::move(key));
}

void TypedKeys::ModifierUp(std::string_view name) {
  for (const Key& key : held_) {
    if (key.name == name) {
      LetHeldGo();
      return;
    }
  }
}

void TypedKeys::Add(int64_t realNs, std::string code) {
  LetHeldGo();
  keys_.push_back({realNs, std::move(code), std::nullopt, ""});
}

void TypedKeys::LetHeldGo() {
  for (Key& key : held_) {
    key.name.clear();
    keys_.push_back(std::move(key));
  }
  held_.clear();
}

void TypedKeys::Clear() {
  held_.clear();
  keys_.clear();
}

void TypedKeys::Postpone(int64_t fromNs, int64_t toNs) {
  // A modifier's moment is the clock's at the pause already.
  for (Key& key : keys_) {
    if (!key.atNs && key.realNs >= fromNs) key.realNs = toNs;
  }
}

bool TypedKeys::ReadyBy(int64_t untilNs) const { return !keys_.empty() && MomentOf(keys_.front()) <= untilNs; }

bool TypedKeys::Late() const {
  return std::any_of(keys_.begin(), keys_.end(),
                     [this](const Key& key) { return key.atNs && *key.atNs < pacing_.KeyFloor(); });
}

std::optional<KeyEvent> TypedKeys::KeyBy(int64_t untilNs) {
  if (keys_.empty() || Late()) {
    pacing_.KeyAt(std::nullopt, untilNs);
    return std::nullopt;
  }
  const std::optional<int64_t> atNs = pacing_.KeyAt(MomentOf(keys_.front()), untilNs);
  if (!atNs) return std::nullopt;
  KeyEvent key{*atNs, std::move(keys_.front().code)};
  keys_.pop_front();
  return key;
}

std::vector<KeyEvent> TypedKeys::TakeAll() {
  std::vector<KeyEvent> taken;
  for (const Key& key : keys_) taken.push_back({MomentOf(key), key.code});
  keys_.clear();
  // In the order of their moments; a key of equal moment stays after the one typed first.
  std::stable_sort(taken.begin(), taken.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.atNs < b.atNs; });
  return taken;
}

}  // namespace gw
