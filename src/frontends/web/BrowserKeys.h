// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keyboard as the PC's, mapped as the player maps the window's: every key-down and
// auto-repeat enters what the key types (a CP437 character), its two-byte code (0 and the PC
// scan code), or nothing (Shift, Ctrl, Alt, the lock keys). Reads a browser's KeyboardEvent.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

struct BrowserModifiers {
  bool shift = false, ctrl = false, alt = false, meta = false;
};

struct BrowserKey {
  // None: a key for the demo. The page's own keys never reach it: ToggleFullscreen, and Ignore
  // for the auto-repeat of a page key held down.
  enum class Command { None, ToggleFullscreen, Ignore };
  Command command = Command::None;
  std::string code;  // what the key enters in the buffer; empty: ends pauses only
};

// `key` is KeyboardEvent.key in UTF-8: one character, or a key name such as "ArrowUp".
BrowserKey MeaningOfBrowserKey(std::string_view key, BrowserModifiers mods, bool repeat);

// Turns the page's key events into the demo's keys. Alt may still become the page's Alt+Enter
// when it goes down, so it reaches the demo only once that can no longer happen: when it is
// released or another key goes down, stamped with that moment (a key that went down before a
// pause began must not end it).
class PageKeyboard {
 public:
  struct Key {
    int64_t realNs = 0;
    std::string code;
  };

  BrowserKey::Command KeyDown(std::string_view key, BrowserModifiers mods, bool repeat, int64_t realNs);
  void KeyUp(std::string_view key, int64_t realNs);
  // The page lost the keyboard (Alt+Tab to another window): a held Alt was the desktop's.
  void Blur() { altHeld_ = false; }
  void Clear() {
    keys_.clear();
    altHeld_ = false;
  }

  // The demo's keys, oldest first.
  std::deque<Key>& Keys() { return keys_; }

 private:
  bool altHeld_ = false;
  std::deque<Key> keys_;
};

}  // namespace gw
