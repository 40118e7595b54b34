// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keyboard as the PC's, mapped as the player maps the window's: every key-down and
// auto-repeat enters what the key types (a CP437 character), its two-byte code (0 and the PC
// scan code), or nothing (Shift, Ctrl, Alt, the lock keys). Reads a browser's KeyboardEvent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontends/host/TypedKeys.h"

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

// Turns the page's key events into the demo's keys, as the player turns the window's: Shift,
// Ctrl and Alt may still become part of a page, time or browser key, so the TypedKeys given
// hold them until that is known.
class PageKeyboard {
 public:
  explicit PageKeyboard(TypedKeys& typed) : typed_(typed) {}

  BrowserKey::Command KeyDown(std::string_view key, BrowserModifiers mods, bool repeat, int64_t realNs);
  void KeyUp(std::string_view key) { typed_.ModifierUp(key); }
  // One of the page's own chords (a time key): the modifiers held were its own.
  void Chord() { typed_.Chord(); }
  // The page lost the keyboard (Alt+Tab to another window): a held Alt was the desktop's.
  void Blur() { typed_.Blur(); }

 private:
  TypedKeys& typed_;
};

}  // namespace gw
