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
#include <vector>

namespace gw {

struct BrowserModifiers {
  bool shift = false, ctrl = false, alt = false, meta = false;
};

struct BrowserKey {
  // None: a key for the demo. The page's own keys never reach it: ToggleFullscreen, and Ignore
  // for the auto-repeat of a page key held down. Nor do the browser's own keys (Browser), which
  // the page leaves to the browser: reload, full screen, zoom, tabs, developer tools, menus.
  enum class Command { None, ToggleFullscreen, Ignore, Browser };
  Command command = Command::None;
  std::string code;  // what the key enters in the buffer; empty: ends pauses only
};

// `key` is KeyboardEvent.key in UTF-8: one character, or a key name such as "ArrowUp".
BrowserKey MeaningOfBrowserKey(std::string_view key, BrowserModifiers mods, bool repeat);

// Turns the page's key events into the demo's keys, as the player turns the window's: a Ctrl
// or Alt key-down may still become part of a page or browser key, so it is held back, at most
// one frame (1/70 s); the page's or the browser's key within that time takes it along, any
// other key event lets it go first, at the moment it went down.
class PageKeyboard {
 public:
  // How long a Ctrl or Alt key-down is held back at most: one frame at 70 Hz.
  static constexpr int64_t kModifierHoldNs = 14'285'715;

  struct Key {
    int64_t realNs = 0;
    std::string code;
  };

  BrowserKey::Command KeyDown(std::string_view key, BrowserModifiers mods, bool repeat, int64_t realNs);
  void KeyUp(std::string_view key);
  // Lets a held-back Ctrl or Alt go once `realNs` is past its hold.
  void Settle(int64_t realNs);
  // The moment a held-back Ctrl or Alt goes by itself, if one is held back.
  std::optional<int64_t> SettleDeadline() const;
  // Whether a Ctrl or Alt that went down at or before `realNs` is still held back.
  bool WaitingFor(int64_t realNs) const { return !held_.empty() && held_.front().realNs <= realNs; }
  // The page lost the keyboard (Alt+Tab to another window): a held-back Alt was the desktop's.
  void Blur() { held_.clear(); }
  void Clear() {
    keys_.clear();
    held_.clear();
  }

  // The demo's keys, oldest first.
  std::deque<Key>& Keys() { return keys_; }

 private:
  void LetHeldGo();

  std::vector<Key> held_;  // a Ctrl or Alt and the modifiers pressed with it
  std::deque<Key> keys_;
};

}  // namespace gw
