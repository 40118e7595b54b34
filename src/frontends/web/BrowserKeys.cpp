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

}  // namespace

BrowserKey MeaningOfBrowserKey(std::string_view key, BrowserModifiers mods, bool repeat) {
  if (key == "Enter" && mods.alt) {
    // Alt+Enter switches full screen, as in the player; held down it does nothing more.
    return {repeat ? BrowserKey::Command::Ignore : BrowserKey::Command::ToggleFullscreen, ""};
  }
  if (key == "Enter") return {BrowserKey::Command::None, "\r"};
  if (key == "Escape") return {BrowserKey::Command::None, "\x1b"};
  if (key == "Backspace") return {BrowserKey::Command::None, "\b"};
  if (key == "Tab") return {BrowserKey::Command::None, "\t"};
  if (int scan = ScanCodeOf(key)) return {BrowserKey::Command::None, Extended(scan)};
  const std::vector<char32_t> chars = DecodeUtf8(key);
  if (chars.size() != 1) {
    // Shift, Control, Alt, Meta, the lock keys, dead keys and every key the PC lacked end
    // pauses only.
    return {};
  }
  const char32_t c = chars[0];
  // Ctrl with a letter enters its control code, as on the PC.
  if (mods.ctrl && !mods.alt) {
    if (c >= 'a' && c <= 'z') return {BrowserKey::Command::None, std::string(1, char(c - 'a' + 1))};
    if (c >= 'A' && c <= 'Z') return {BrowserKey::Command::None, std::string(1, char(c - 'A' + 1))};
  }
  // With the system key held the character is the desktop's, not typed text.
  if (mods.meta) return {};
  const std::optional<uint8_t> byte = Cp437Of(c);
  return {BrowserKey::Command::None, byte ? std::string(1, char(*byte)) : std::string()};
}

}  // namespace gw

namespace gw {

BrowserKey::Command PageKeyboard::KeyDown(std::string_view key, BrowserModifiers mods, bool repeat, int64_t realNs) {
  if (key == "Alt") {
    if (!repeat && !altHeld_) altHeld_ = true;
    return BrowserKey::Command::Ignore;
  }
  BrowserKey meaning = MeaningOfBrowserKey(key, mods, repeat);
  if (meaning.command != BrowserKey::Command::None) {
    altHeld_ = false;  // it was the page's Alt
    return meaning.command;
  }
  if (altHeld_) keys_.push_back({realNs, ""});
  altHeld_ = false;
  keys_.push_back({realNs, std::move(meaning.code)});
  return BrowserKey::Command::None;
}

void PageKeyboard::KeyUp(std::string_view key, int64_t realNs) {
  if (key != "Alt" || !altHeld_) return;
  altHeld_ = false;
  keys_.push_back({realNs, ""});
}

}  // namespace gw
