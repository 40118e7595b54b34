// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontends/host/Pacing.h"
#include "frontends/host/TypedKeys.h"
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
      {"Enter", none, "\r"},
      {"Escape", none, "\x1b"},
      {"Backspace", none, "\b"},
      {"ArrowUp", none, Ext(72)},
      {"ArrowDown", none, Ext(80)},
      {"ArrowLeft", none, Ext(75)},
      {"ArrowRight", none, Ext(77)},
      {"Home", none, Ext(71)},
      {"End", none, Ext(79)},
      {"PageUp", none, Ext(73)},
      {"PageDown", none, Ext(81)},
      {"Insert", none, Ext(82)},
      {"Delete", none, Ext(83)},
      {"F2", none, Ext(60)},
      {"F4", shift, Ext(62)},
      {"F8", none, Ext(66)},
      {"F9", none, Ext(67)},
      // Shift, Ctrl, Alt, the lock keys and keys the PC lacked end pauses and enter nothing.
      {"Shift", shift, ""},
      {"Control", ctrl, ""},
      {"Alt", alt, ""},
      {"AltGraph", none, ""},
      {"CapsLock", none, ""},
      {"NumLock", none, ""},
      {"ScrollLock", none, ""},
      {"Meta", meta, ""},
      {"F13", none, ""},
      {"F0", none, ""},
      {"Dead", none, ""},
      {"Unidentified", none, ""},
      {"Clear", none, ""},
      {"", none, ""},
      // Characters are typed in code page 437; Ctrl+letter is its control code.
      {"a", none, "a"},
      {"A", shift, "A"},
      {" ", none, " "},
      {"\xc3\xa9", none, "\x82"},
      {"\xc3\x9f", none, "\xe1"},
      {"\xe2\x82\xac", none, ""},
      // AltGr, which some systems report as Ctrl and Alt, types its character.
      {"@", ctrlAlt, "@"},
  };
  for (const auto& c : cases) {
    const BrowserKey k = MeaningOfBrowserKey(c.key, c.mods, false);
    EXPECT_EQ(k.command, BrowserKey::Command::None) << c.key;
    EXPECT_EQ(k.code, c.code) << c.key;
    // An auto-repeat enters the same again.
    EXPECT_EQ(MeaningOfBrowserKey(c.key, c.mods, true).code, c.code) << c.key;
  }
}

TEST(BrowserKeys, TheBrowsersOwnKeysStayTheBrowsers) {
  const BrowserModifiers none, shift{true, false, false, false}, ctrl{false, true, false, false},
      ctrlShift{true, true, false, false}, alt{false, false, true, false}, meta{false, false, false, true},
      ctrlAlt{false, true, true, false};
  const struct {
    const char* key;
    BrowserModifiers mods;
  } cases[] = {
      // Help, find again, reload, the address bar, caret browsing, the menu, full screen, the
      // developer tools; with any modifier.
      {"F1", none},
      {"F3", shift},
      {"F5", none},
      {"F5", ctrl},
      {"F6", none},
      {"F7", none},
      {"F10", none},
      {"F11", none},
      {"F12", none},
      {"F12", ctrlShift},
      // Zoom, tabs, windows, reload, the address bar, find, print, save, developer tools.
      {"+", ctrl},
      {"=", ctrl},
      {"-", ctrl},
      {"_", ctrlShift},
      {"0", ctrl},
      {"Tab", ctrl},
      {"Tab", ctrlShift},
      // Moving the focus through the page, out of the picture.
      {"Tab", none},
      {"Tab", shift},
      {"PageDown", ctrl},
      {"1", ctrl},
      {"w", ctrl},
      {"t", ctrl},
      {"T", ctrlShift},
      {"n", ctrl},
      {"r", ctrl},
      {"l", ctrl},
      {"f", ctrl},
      {"p", ctrl},
      {"s", ctrl},
      {"I", ctrlShift},
      {"F4", ctrl},
      {"a", ctrl},
      // Back, forward and home; the menus; closing the window.
      {"ArrowLeft", alt},
      {"ArrowRight", alt},
      {"Home", alt},
      {"f", alt},
      {"d", alt},
      {"F4", alt},
      {"Enter", ctrlAlt},
      {"ArrowLeft", ctrlAlt},
      // The system key's: the desktop's and, on a Mac, the browser's.
      {"w", meta},
      {"q", meta},
      {"Enter", meta},
      {"ArrowUp", meta},
  };
  for (const auto& c : cases) {
    for (bool repeat : {false, true}) {
      const BrowserKey k = MeaningOfBrowserKey(c.key, c.mods, repeat);
      EXPECT_EQ(k.command, BrowserKey::Command::Browser) << c.key;
      EXPECT_EQ(k.code, "") << c.key;
    }
  }
  // Ctrl, Alt and Shift themselves are not the browser's.
  for (const char* key : {"Control", "Alt", "Shift", "Meta"}) {
    EXPECT_EQ(MeaningOfBrowserKey(key, ctrlAlt, false).command, BrowserKey::Command::None) << key;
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

class TestClock : public RealClock {
 public:
  int64_t NowNs() override { return 0; }
};

using Keys = std::vector<std::pair<int64_t, std::string>>;

// The page's keyboard on a run whose virtual moments are the page's clock's.
struct Page {
  Page() { pacing.Start(0); }
  Keys Taken() {
    Keys keys;
    for (const KeyEvent& key : typed.TakeAll()) keys.emplace_back(key.atNs, key.code);
    return keys;
  }
  TestClock clock;
  Pacing pacing{clock};
  TypedKeys typed{pacing};
  PageKeyboard k{typed};
};

TEST(PageKeyboard, ShiftCtrlOrAltIsHeldUntilItIsKnownNotToBeThePagesOrTheBrowsers) {
  const BrowserModifiers none, alt{false, false, true, false}, ctrl{false, true, false, false},
      ctrlShift{true, true, false, false}, shift{true, false, false, false};
  const int64_t s = 1'000'000'000;
  Page page;
  PageKeyboard& k = page.k;
  // Alt+Enter, however slowly typed: neither key reaches the demo, nor a repeat of Enter.
  EXPECT_EQ(k.KeyDown("Alt", alt, false, 10), BrowserKey::Command::Ignore);
  EXPECT_TRUE(page.typed.Holding());
  EXPECT_EQ(k.KeyDown("Alt", alt, true, s), BrowserKey::Command::Ignore);
  EXPECT_EQ(k.KeyDown("Enter", alt, false, 2 * s), BrowserKey::Command::ToggleFullscreen);
  EXPECT_EQ(k.KeyDown("Enter", alt, true, 3 * s), BrowserKey::Command::Ignore);
  k.KeyUp("Enter");
  k.KeyUp("Alt");
  EXPECT_FALSE(page.typed.Holding());
  EXPECT_EQ(page.Taken(), Keys{});
  // Ctrl+Shift+T and Ctrl+Plus: the browser's, with their Ctrl and Shift.
  k.KeyDown("Control", ctrl, false, 100);
  EXPECT_EQ(k.KeyDown("Shift", ctrlShift, false, 105), BrowserKey::Command::Ignore);
  EXPECT_EQ(k.KeyDown("T", ctrlShift, false, s), BrowserKey::Command::Browser);
  k.KeyDown("Control", ctrl, false, 200);
  EXPECT_EQ(k.KeyDown("+", ctrl, false, s), BrowserKey::Command::Browser);
  k.KeyUp("Control");
  EXPECT_EQ(page.Taken(), Keys{});
  // A time key (Shift+Right, which the page tells as its own chord): its Shift is its own.
  k.KeyDown("Shift", shift, false, 300);
  k.Chord();
  k.KeyUp("Shift");
  EXPECT_EQ(page.Taken(), Keys{});
  // A lone Ctrl reaches the demo at the moment it went down, when it is released or a key of
  // the demo's goes down, however long after.
  k.KeyDown("Control", ctrl, false, 1000);
  EXPECT_EQ(page.Taken(), Keys{});
  k.KeyUp("Control");
  k.KeyDown("Alt", alt, false, 3000);
  EXPECT_EQ(k.KeyDown("x", none, false, 5 * s), BrowserKey::Command::None);
  EXPECT_EQ(page.Taken(), (Keys{{1000, ""}, {3000, ""}, {5 * s, "x"}}));
  // Alt held when the page loses the keyboard was the desktop's (Alt+Tab).
  k.KeyDown("Alt", alt, false, 6000);
  k.Blur();
  k.KeyUp("Alt");
  EXPECT_EQ(page.Taken(), Keys{});
  // Shift typing a capital: the Shift is the demo's, at its moment, once the letter comes.
  k.KeyDown("Shift", shift, false, 7000);
  k.KeyDown("Shift", shift, true, 7030);
  k.KeyDown("A", shift, false, 7100);
  EXPECT_EQ(page.Taken(), (Keys{{7000, ""}, {7100, "A"}}));
}

}  // namespace
}  // namespace gw
