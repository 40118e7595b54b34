// SPDX-License-Identifier: GPL-2.0-or-later
// Key-down events and the PC's keyboard buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace gw {

// A key going down (or repeating) at a virtual moment. `code` is what the key enters in the
// buffer: one character, or code 0 and a scan code for keys without a character; empty for
// Shift, Ctrl, Alt and the lock keys, which end pauses but enter nothing.
struct KeyEvent {
  int64_t atNs = 0;
  std::string code;
};

// Holds up to 15 waiting keys, like the PC's; a key arriving when it is full is dropped.
class KeyBuffer {
 public:
  static constexpr size_t kCapacity = 15;

  void Push(const std::string& code) {
    if (!code.empty() && keys_.size() < kCapacity) keys_.push_back(code);
  }
  size_t Size() const { return keys_.size(); }
  std::string Take() {
    if (keys_.empty()) return {};
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Clear() { keys_.clear(); }
  friend bool operator==(const KeyBuffer&, const KeyBuffer&) = default;

 private:
  std::deque<std::string> keys_;
};

}  // namespace gw
