// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontends/web/BrowserKeys.h"

namespace gw {
namespace {

std::string Ext(int scan) { return std::string{'\0', char(scan)}; }

TEST(BrowserKeys, KeysEnterWhatThePlayerEntersForThem) {
  const BrowserModifiers none, shift{true, false, false, false}, ctrl{false, true, false, false},
      alt{false, false, true, false}, ctrlAlt{false, true, true, false}, meta{false, false, false, true};
  const struct {
    const char* key;
    BrowserModifiers mods;
    std::string code;
  } cases[] = {
      {"Enter", none, "\r"},        {"Escape", none, "\x1b"},     {"Backspace", none, "\b"},
      {"Tab", shift, "\t"},
      {"ArrowUp", none, Ext(72)},   {"ArrowDown", none, Ext(80)}, {"ArrowLeft", none, Ext(75)},
      {"ArrowRight", none, Ext(77)}, {"Home", none, Ext(71)},     {"End", none, Ext(79)},
      {"PageUp", none, Ext(73)},    {"PageDown", none, Ext(81)},  {"Insert", none, Ext(82)},
      {"Delete", none, Ext(83)},    {"F1", none, Ext(59)},        {"F10", none, Ext(68)},
      {"F11", none, Ext(133)},      {"F12", none, Ext(134)},
      // Shift, Ctrl, Alt, the lock keys and keys the PC lacked end pauses and enter nothing.
      {"Shift", shift, ""},         {"Control", ctrl, ""},        {"Alt", alt, ""},
      {"AltGraph", none, ""},       {"CapsLock", none, ""},       {"NumLock", none, ""},
      {"ScrollLock", none, ""},     {"Meta", meta, ""},           {"F13", none, ""},
      {"F0", none, ""},             {"Dead", none, ""},           {"Unidentified", none, ""},
      {"Clear", none, ""},          {"", none, ""},
      // Characters are typed in code page 437; Ctrl+letter is its control code.
      {"a", none, "a"},             {"A", shift, "A"},            {" ", none, " "},
      {"1", ctrl, "1"},             {"a", ctrl, "\x01"},          {"Z", ctrl, "\x1a"},
      {"\xc3\xa9", none, "\x82"},   {"\xc3\x9f", none, "\xe1"},   {"\xe2\x82\xac", none, ""},
      {"@", ctrlAlt, "@"},          {"a", alt, "a"},              {"a", meta, ""},
  };
  for (const auto& c : cases) {
    const BrowserKey k = MeaningOfBrowserKey(c.key, c.mods, false);
    EXPECT_EQ(k.command, BrowserKey::Command::None) << c.key;
    EXPECT_EQ(k.code, c.code) << c.key;
    // An auto-repeat enters the same again.
    EXPECT_EQ(MeaningOfBrowserKey(c.key, c.mods, true).code, c.code) << c.key;
  }
}

TEST(BrowserKeys, AltEnterIsThePagesOwnAndEntersNothing) {
  const BrowserModifiers alt{false, false, true, false};
  const BrowserKey first = MeaningOfBrowserKey("Enter", alt, false);
  EXPECT_EQ(first.command, BrowserKey::Command::ToggleFullscreen);
  EXPECT_EQ(first.code, "");
  // Held down, it neither switches again nor reaches the demo.
  const BrowserKey held = MeaningOfBrowserKey("Enter", alt, true);
  EXPECT_EQ(held.command, BrowserKey::Command::Ignore);
  EXPECT_EQ(held.code, "");
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

std::vector<std::pair<int64_t, std::string>> Taken(PageKeyboard& k) {
  std::vector<std::pair<int64_t, std::string>> keys;
  for (const PageKeyboard::Key& key : k.Keys()) keys.emplace_back(key.realNs, key.code);
  k.Keys().clear();
  return keys;
}

using Keys = std::vector<std::pair<int64_t, std::string>>;

TEST(PageKeyboard, AltReachesTheDemoOnlyWhenItCannotBeAltEnterAnyMore) {
  const BrowserModifiers none, alt{false, false, true, false}, shift{true, false, false, false};
  PageKeyboard k;
  // Alt+Enter: neither key reaches the demo, however long Alt was held or repeated.
  EXPECT_EQ(k.KeyDown("Alt", alt, false, 10), BrowserKey::Command::Ignore);
  EXPECT_EQ(k.KeyDown("Alt", alt, true, 20), BrowserKey::Command::Ignore);
  EXPECT_EQ(k.KeyDown("Enter", alt, false, 30), BrowserKey::Command::ToggleFullscreen);
  EXPECT_EQ(k.KeyDown("Enter", alt, true, 40), BrowserKey::Command::Ignore);
  k.KeyUp("Enter", 45);
  k.KeyUp("Alt", 50);
  EXPECT_EQ(Taken(k), Keys{});
  // A lone Alt reaches it when it is released, at that moment.
  k.KeyDown("Alt", alt, false, 100);
  EXPECT_EQ(Taken(k), Keys{});
  k.KeyUp("Alt", 180);
  EXPECT_EQ(Taken(k), (Keys{{180, ""}}));
  // Alt with another key: Alt at that key's moment, then the key.
  k.KeyDown("Alt", alt, false, 200);
  EXPECT_EQ(k.KeyDown("x", alt, false, 260), BrowserKey::Command::None);
  k.KeyUp("Alt", 300);
  EXPECT_EQ(Taken(k), (Keys{{260, ""}, {260, "x"}}));
  // Alt held when the page loses the keyboard was the desktop's (Alt+Tab).
  k.KeyDown("Alt", alt, false, 400);
  k.Blur();
  k.KeyUp("Alt", 500);
  EXPECT_EQ(Taken(k), Keys{});
  // Other modifiers and their repeats reach the demo at once, as keys that enter nothing.
  k.KeyDown("Shift", shift, false, 600);
  k.KeyDown("Shift", shift, true, 630);
  k.KeyDown("Control", BrowserModifiers{false, true, false, false}, false, 650);
  k.KeyDown("a", none, false, 700);
  EXPECT_EQ(Taken(k), (Keys{{600, ""}, {630, ""}, {650, ""}, {700, "a"}}));
}

}  // namespace
}  // namespace gw
