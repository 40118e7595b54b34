// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/web/BrowserKeys.h"

#include <optional>
#include <vector>

#include "frontends/host/Cp437.h"

namespace gw {

namespace {

std::string Extended(int scanCode) { return std::string{'\0', char(scanCode)}; }

// The PC's scan code of a cursor, editing or function key, or 0. The keypad without Num Lock
// reports itself under these names too, so it is the cursor block, as on the PC.
int ScanCodeOf(std::string_view key) {
  struct Named {
    std::string_view name;
    int scan;
  };
  static constexpr Named kKeys[] = {
      {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77},
      {"Home", 71},    {"End", 79},       {"PageUp", 73},    {"PageDown", 81},
      {"Insert", 82},  {"Delete", 83},    {"F11", 133},      {"F12", 134},
  };
  for (const Named& k : kKeys) {
    if (k.name == key) return k.scan;
  }
  // F1 to F10 are scan codes 59 to 68.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return 58 + n;
  }
  return 0;
}

bool IsModifier(std::string_view key) {
  return key == "Shift" || key == "Control" || key == "Alt" || key == "AltGraph" || key == "Meta" ||
         key == "OS" || key == "Hyper" || key == "Super" || key == "Fn" || key == "CapsLock" ||
         key == "NumLock" || key == "ScrollLock";
}

// The browser's own keys. The function keys it uses: help, find again, reload, the address bar,
// caret browsing, the menu, full screen, the developer tools. With Ctrl (zoom, tabs, windows,
// reload, find, print, save, history, ...), the system key or Alt alone (back and forward, the
// menus), every key is the browser's or the desktop's; Ctrl with Alt is AltGr typing a character.
bool IsBrowsersKey(std::string_view key, BrowserModifiers mods) {
  static constexpr std::string_view kFunctionKeys[] = {"F1", "F3", "F5", "F6", "F7", "F10", "F11", "F12"};
  for (std::string_view f : kFunctionKeys) {
    if (key == f) return true;
  }
  if (IsModifier(key)) return false;
  if (mods.meta || mods.ctrl != mods.alt) return true;
  return mods.ctrl && DecodeUtf8(key).size() != 1;
}

}  // namespace

BrowserKey MeaningOfBrowserKey(std::string_view key, BrowserModifiers mods, bool repeat) {
  if (key == "Enter" && mods.alt && !mods.ctrl && !mods.meta) {
    // Alt+Enter switches full screen, as in the player; held down it does nothing more.
    return {repeat ? BrowserKey::Command::Ignore : BrowserKey::Command::ToggleFullscreen, ""};
  }
  if (IsBrowsersKey(key, mods)) return {BrowserKey::Command::Browser, ""};
  // Tab and Shift+Tab move the focus through the page: the picture is no trap.
  if (key == "Tab") return {BrowserKey::Command::Browser, ""};
  if (key == "Enter") return {BrowserKey::Command::None, "\r"};
  if (key == "Escape") return {BrowserKey::Command::None, "\x1b"};
  if (key == "Backspace") return {BrowserKey::Command::None, "\b"};
  if (int scan = ScanCodeOf(key)) return {BrowserKey::Command::None, Extended(scan)};
  const std::vector<char32_t> chars = DecodeUtf8(key);
  if (chars.size() != 1) {
    // Shift, Control, Alt, Meta, the lock keys, dead keys and every key the PC lacked end
    // pauses only.
    return {};
  }
  const std::optional<uint8_t> byte = Cp437Of(chars[0]);
  return {BrowserKey::Command::None, byte ? std::string(1, char(*byte)) : std::string()};
}

}  // namespace gw

namespace gw {

BrowserKey::Command PageKeyboard::KeyDown(std::string_view key, BrowserModifiers mods, bool repeat, int64_t realNs) {
  BrowserKey meaning = MeaningOfBrowserKey(key, mods, repeat);
  if (meaning.command != BrowserKey::Command::None) {
    typed_.Chord();  // the modifiers held were part of the page's or the browser's key
    return meaning.command;
  }
  if (key == "Shift" || key == "Control" || key == "Alt" || (typed_.Holding() && IsModifier(key))) {
    // Another modifier pressed with one held waits with it; held down, none says anything new.
    if (!repeat) typed_.ModifierDown(key, realNs);
    return BrowserKey::Command::Ignore;
  }
  typed_.Add(realNs, std::move(meaning.code));
  return BrowserKey::Command::None;
}

}  // namespace gw
