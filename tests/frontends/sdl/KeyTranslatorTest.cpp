// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/host/Cp437.h"
#include "frontends/host/Pacing.h"
#include "frontends/host/TypedKeys.h"
#include "frontends/sdl/KeyTranslator.h"

namespace gw {
namespace {

std::string Ext(int scan) { return std::string{'\0', char(scan)}; }

TEST(KeyMeaning, KeysEnterWhatThePcsKeyboardEntered) {
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    std::string code;
    bool mayType;
  } cases[] = {
      {SDLK_RETURN, 0, "\r", false},     {SDLK_KP_ENTER, 0, "\r", false},  {SDLK_ESCAPE, 0, "\x1b", false},
      {SDLK_BACKSPACE, 0, "\b", false},  {SDLK_TAB, KMOD_SHIFT, "\t", false},
      {SDLK_UP, 0, Ext(72), false},      {SDLK_DOWN, 0, Ext(80), false},   {SDLK_LEFT, 0, Ext(75), false},
      {SDLK_RIGHT, 0, Ext(77), false},   {SDLK_HOME, 0, Ext(71), false},   {SDLK_END, 0, Ext(79), false},
      {SDLK_PAGEUP, 0, Ext(73), false},  {SDLK_PAGEDOWN, 0, Ext(81), false}, {SDLK_INSERT, 0, Ext(82), false},
      {SDLK_DELETE, 0, Ext(83), false},  {SDLK_F1, 0, Ext(59), false},     {SDLK_F10, 0, Ext(68), false},
      {SDLK_F11, 0, Ext(133), false},    {SDLK_F12, 0, Ext(134), false},
      // Shift, Ctrl, Alt and the lock keys end pauses and enter nothing; so do keys the PC lacked.
      {SDLK_LSHIFT, 0, "", false},       {SDLK_RCTRL, 0, "", false},       {SDLK_LALT, 0, "", false},
      {SDLK_MODE, 0, "", false},         {SDLK_CAPSLOCK, 0, "", false},    {SDLK_NUMLOCKCLEAR, 0, "", false},
      {SDLK_SCROLLLOCK, 0, "", false},   {SDLK_LGUI, 0, "", false},        {SDLK_F13, 0, "", false},
      // The keypad: the cursor block without Num Lock, digits typed with it.
      {SDLK_KP_8, 0, Ext(72), false},    {SDLK_KP_0, 0, Ext(82), false},   {SDLK_KP_PERIOD, 0, Ext(83), false},
      {SDLK_KP_5, 0, "", false},         {SDLK_KP_8, KMOD_NUM, "", true},  {SDLK_KP_PLUS, 0, "", true},
      // Character keys type what the layout and the shift state give; Ctrl+letter is a control code.
      {SDLK_a, 0, "", true},             {SDLK_a, KMOD_LSHIFT, "", true},  {SDLK_1, KMOD_CTRL, "", true},
      {SDLK_a, KMOD_LCTRL, "\x01", false}, {SDLK_z, KMOD_RCTRL, "\x1a", false},
      {SDLK_a, KMOD_CTRL | KMOD_RALT, "", true}};
  for (const auto& c : cases) {
    const KeyMeaning m = MeaningOf(c.key, c.mod);
    EXPECT_EQ(m.code, c.code) << SDL_GetKeyName(c.key) << " mod " << c.mod;
    EXPECT_EQ(m.mayType, c.mayType) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

SDL_Keysym Sym(SDL_Keycode key, uint16_t mod = 0) {
  SDL_Keysym s{};
  s.sym = key;
  s.mod = mod;
  return s;
}

// Real time that moves only when the test moves it; the run's clock is the same from 0.
class TestClock : public RealClock {
 public:
  int64_t NowNs() override { return 0; }
};

// A translator and the typed keys it feeds, on a run whose virtual moments are real ones.
struct Keyboard {
  Keyboard() { pacing.Start(0); }
  TestClock clock;
  Pacing pacing{clock};
  TypedKeys typed{pacing};
  KeyTranslator t{typed};
  // The keys for the demo so far, taken: what they enter, and when.
  std::vector<std::string> Codes() {
    taken = typed.TakeAll();
    std::vector<std::string> codes;
    for (const KeyEvent& k : taken) codes.push_back(k.code);
    return codes;
  }
  std::vector<int64_t> Times() const {
    std::vector<int64_t> times;
    for (const KeyEvent& k : taken) times.push_back(k.atNs);
    return times;
  }
  std::vector<KeyEvent> taken;
};

TEST(KeyTranslator, EachKeyDownGivesExactlyOneKeyWithWhatItTyped) {
  Keyboard k;
  KeyTranslator& t = k.t;
  t.KeyDown(Sym(SDLK_LSHIFT), false, 100);
  t.OtherEvent();
  t.KeyDown(Sym(SDLK_a, KMOD_LSHIFT), false, 200);
  t.TextInput("A", 200);
  // Auto-repeat: every repeat is a key of its own.
  t.KeyDown(Sym(SDLK_e), false, 300);
  t.TextInput("\xC3\xA9", 300);  // é
  t.KeyDown(Sym(SDLK_e), true, 400);
  t.TextInput("\xC3\xA9", 400);
  t.KeyDown(Sym(SDLK_F1), false, 500);
  t.KeyDown(Sym(SDLK_RETURN), false, 600);
  // The Shift was no chord's: it goes at its moment, before the key it came with.
  EXPECT_EQ(k.Codes(), (std::vector<std::string>{"", "A", "\x82", "\x82", Ext(59), "\r"}));
  EXPECT_EQ(k.Times(), (std::vector<int64_t>{100, 200, 300, 400, 500, 600}));
}

TEST(KeyTranslator, AKeyWhoseTextNeverComesSettlesAsTypingNothing) {
  Keyboard k;
  KeyTranslator& t = k.t;
  t.KeyDown(Sym(SDLK_QUOTE), false, 1000);  // a dead key
  EXPECT_FALSE(k.typed.ReadyBy(1'000'000'000));
  EXPECT_TRUE(t.WaitingFor(1000));
  EXPECT_FALSE(t.WaitingFor(999));
  EXPECT_EQ(t.SettleDeadline(), 1000 + KeyTranslator::kTextWaitNs);
  t.Settle(1000 + KeyTranslator::kTextWaitNs - 1);
  EXPECT_FALSE(k.typed.ReadyBy(1'000'000'000));
  t.Settle(1000 + KeyTranslator::kTextWaitNs);
  EXPECT_EQ(k.Codes(), (std::vector<std::string>{""}));
  EXPECT_EQ(k.Times(), (std::vector<int64_t>{1000}));
  EXPECT_FALSE(t.SettleDeadline());

  // The next key-down settles a waiting key at once.
  Keyboard u;
  u.t.KeyDown(Sym(SDLK_QUOTE), false, 10);
  u.t.KeyDown(Sym(SDLK_b), false, 20);
  u.t.TextInput("b", 20);
  EXPECT_EQ(u.Codes(), (std::vector<std::string>{"", "b"}));
}

TEST(KeyTranslator, TextIsMatchedToItsKeyAndNeverCountedTwice) {
  Keyboard k;
  KeyTranslator& t = k.t;
  // Text right after a key that already gave its key belongs to that key.
  t.KeyDown(Sym(SDLK_KP_8), false, 10);
  t.TextInput("8", 10);
  // Text with no key-down of its own (an input method) gives one key per character; characters
  // the code page lacks still end pauses but enter nothing.
  t.OtherEvent();
  t.TextInput("\xC3\xB1\xE2\x82\xAC", 20);  // ñ €
  // More characters than keys: the first is the key's, the rest are keys of their own.
  t.KeyDown(Sym(SDLK_x), false, 30);
  t.TextInput("xy", 30);
  EXPECT_EQ(k.Codes(), (std::vector<std::string>{Ext(72), "\xA4", "", "x", "y"}));
}

TEST(KeyTranslator, HostKeysGiveTheirCommandAndNeitherTheyNorTheirModifiersReachTheDemo) {
  using Command = KeyTranslator::Command;
  const struct {
    SDL_Keycode modifierKey, key;
    uint16_t mod;
    Command command;
    bool repeats = false;  // held down, the command comes again
  } cases[] = {
      {SDLK_LALT, SDLK_RETURN, KMOD_LALT, Command::ToggleFullscreen},
      {SDLK_RALT, SDLK_KP_ENTER, KMOD_RALT, Command::ToggleFullscreen},
      {SDLK_LCTRL, SDLK_q, KMOD_LCTRL, Command::Quit, true},
      {SDLK_RCTRL, SDLK_c, KMOD_RCTRL, Command::Quit, true},
      {SDLK_LCTRL, SDLK_PAUSE, KMOD_LCTRL, Command::Quit, true},  // Ctrl+Break
      {SDLK_LALT, SDLK_PAUSE, KMOD_LALT, Command::Pause},
      {SDLK_LCTRL, SDLK_F5, KMOD_LCTRL, Command::Screenshot},
      {SDLK_RCTRL, SDLK_l, KMOD_RCTRL, Command::CopyLink},
      {SDLK_LALT, SDLK_LEFT, KMOD_LALT, Command::Back, true},
      {SDLK_RALT, SDLK_RIGHT, KMOD_RALT, Command::Forward, true},
      {SDLK_LALT, SDLK_PAGEUP, KMOD_LALT, Command::PreviousScene, true},
      {SDLK_LALT, SDLK_PAGEDOWN, KMOD_LALT, Command::NextScene, true},
      {SDLK_LALT, SDLK_HOME, KMOD_LALT, Command::ToStart},
      {SDLK_LALT, SDLK_COMMA, KMOD_LALT, Command::StepBack, true},
      {SDLK_LALT, SDLK_PERIOD, KMOD_LALT, Command::StepForward, true},
      {SDLK_LALT, SDLK_DOWN, KMOD_LALT, Command::Slower},
      {SDLK_LALT, SDLK_UP, KMOD_LALT, Command::Faster},
      {SDLK_RALT, SDLK_BACKSPACE, KMOD_RALT, Command::Backwards},
      {SDLK_RCTRL, SDLK_p, KMOD_RCTRL, Command::Pause},
      {SDLK_LCTRL, SDLK_F1, KMOD_LCTRL, Command::ShowKeys},
      {SDLK_LALT, SDLK_EQUALS, KMOD_LALT, Command::LargerWindow},
      {SDLK_LALT, SDLK_PLUS, KMOD_LALT, Command::LargerWindow},
      {SDLK_RALT, SDLK_KP_PLUS, KMOD_RALT, Command::LargerWindow},
      {SDLK_LALT, SDLK_MINUS, KMOD_LALT, Command::SmallerWindow},
      {SDLK_LALT, SDLK_KP_MINUS, KMOD_LALT, Command::SmallerWindow},
  };
  // However long the modifier was held before the key (a person types slowly), and with a
  // Shift held too.
  for (const int64_t gap : {int64_t(1'000), int64_t(30'000'000), int64_t(400'000'000), int64_t(5'000'000'000)}) {
    for (const bool withShift : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " after " + std::to_string(gap) + " ns" +
                     (withShift ? " with Shift" : ""));
        Keyboard k;
        KeyTranslator& t = k.t;
        const uint16_t mod = c.mod | (withShift ? KMOD_LSHIFT : 0);
        if (withShift) t.KeyDown(Sym(SDLK_LSHIFT), false, 500);
        EXPECT_EQ(t.KeyDown(Sym(c.modifierKey), false, 1000), Command::None);
        EXPECT_TRUE(k.typed.Holding());
        t.KeyDown(Sym(c.modifierKey, c.mod), true, 1000 + gap / 2);  // its auto-repeat
        EXPECT_EQ(t.KeyDown(Sym(c.key, mod), false, 1000 + gap), c.command);
        // The text a chord may type (Alt+= types '=') is the host key's.
        const std::string typed = c.key >= 32 && c.key < 127 ? std::string(1, char(c.key)) : "";
        if (!typed.empty()) t.TextInput(typed, 1000 + gap);
        EXPECT_EQ(t.KeyDown(Sym(c.key, mod), true, 2000 + gap), c.repeats ? c.command : Command::None);
        if (!typed.empty()) t.TextInput(typed, 2000 + gap);
        t.KeyUp(Sym(c.key, mod));
        t.KeyUp(Sym(c.modifierKey));
        if (withShift) t.KeyUp(Sym(SDLK_LSHIFT));
        t.Settle(100'000'000'000);
        EXPECT_FALSE(k.typed.Holding());
        EXPECT_EQ(k.Codes(), std::vector<std::string>{});
        EXPECT_FALSE(t.SettleDeadline());
      }
    }
  }
}

TEST(KeyTranslator, AModifierThatIsNoHostKeyReachesTheDemoAtTheMomentItWentDown) {
  using Command = KeyTranslator::Command;
  // Alone, it is held however long it is held, and goes when it is released.
  Keyboard alone;
  alone.t.KeyDown(Sym(SDLK_LALT), false, 1000);
  alone.t.Settle(10'000'000'000);
  EXPECT_FALSE(alone.typed.ReadyBy(20'000'000'000));
  alone.t.KeyUp(Sym(SDLK_LALT));
  ASSERT_EQ(alone.Codes(), std::vector<std::string>{""});
  EXPECT_EQ(alone.Times(), std::vector<int64_t>{1000});

  // Another key that makes no host key with it lets it go first.
  Keyboard chord;
  chord.t.KeyDown(Sym(SDLK_LCTRL), false, 10);
  EXPECT_EQ(chord.t.KeyDown(Sym(SDLK_a, KMOD_LCTRL), false, 20), Command::None);
  chord.t.KeyDown(Sym(SDLK_LALT), false, 30);
  EXPECT_EQ(chord.t.KeyDown(Sym(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL), false, 40), Command::None);  // Ctrl+Alt+Enter
  EXPECT_EQ(chord.Codes(), (std::vector<std::string>{"", "\x01", "", "\r"}));
  EXPECT_EQ(chord.Times(), (std::vector<int64_t>{10, 20, 30, 40}));

  // Shift and Ctrl held together go together when either is released alone; the other's
  // release then says nothing more. A modifier let go before a chord stays the demo's.
  Keyboard both;
  both.t.KeyDown(Sym(SDLK_LSHIFT), false, 5);
  both.t.KeyDown(Sym(SDLK_RCTRL), false, 6);
  both.t.KeyUp(Sym(SDLK_LSHIFT));
  EXPECT_EQ(both.t.KeyDown(Sym(SDLK_F5, KMOD_RCTRL), false, 7), Command::Screenshot);
  both.t.KeyUp(Sym(SDLK_RCTRL));
  EXPECT_EQ(both.Codes(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(both.Times(), (std::vector<int64_t>{5, 6}));

  // Ctrl with AltGr is a character of the layout, not the quit command.
  Keyboard other;
  EXPECT_EQ(other.t.KeyDown(Sym(SDLK_c, KMOD_LCTRL | KMOD_RALT), false, 7), Command::None);
  other.t.TextInput("c", 7);
  EXPECT_EQ(other.Codes(), (std::vector<std::string>{"c"}));
  EXPECT_FALSE(other.t.SettleDeadline());
}

TEST(KeyTranslator, KeysHeldByThePauseCountFromItsEnd) {
  Keyboard k;
  KeyTranslator& t = k.t;
  t.KeyDown(Sym(SDLK_F1), false, 100);
  t.KeyDown(Sym(SDLK_F2), false, 300);
  t.KeyDown(Sym(SDLK_QUOTE), false, 400);  // still waiting for its text
  t.Postpone(200, 900);
  t.Settle(900 + KeyTranslator::kTextWaitNs);
  k.Codes();
  EXPECT_EQ(k.Times(), (std::vector<int64_t>{100, 900, 900}));
}

TEST(Cp437, TypedCharactersMapToTheirCodePageByte) {
  const struct {
    char32_t cp;
    int byte;  // -1: none
  } cases[] = {{U' ', 32},      {U'A', 65},     {U'~', 126},    {0x7F, -1},     {0x0D, -1},
               {0x00C7, 0x80},  {0x00FC, 0x81}, {0x00A2, 0x9B}, {0x00A5, 0x9D}, {0x00BB, 0xAF},
               {0x2591, 0xB0},  {0x256C, 0xCE}, {0x00DF, 0xE1}, {0x03B2, 0xE1}, {0x00B5, 0xE6},
               {0x03BC, 0xE6},  {0x25A0, 0xFE}, {0x00A0, 0xFF}, {0x20AC, -1},   {0x00F8, -1}};
  for (const auto& c : cases) {
    const std::optional<uint8_t> byte = Cp437Of(c.cp);
    EXPECT_EQ(byte ? int(*byte) : -1, c.byte) << std::hex << uint32_t(c.cp);
  }
}

TEST(Cp437, Utf8DecodesAndSurvivesMalformedBytes) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(DecodeUtf8("\xC3"), (std::vector<char32_t>{0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xC3("), (std::vector<char32_t>{0xFFFD, U'('}));
  EXPECT_EQ(DecodeUtf8("\xFF" "b"), (std::vector<char32_t>{0xFFFD, U'b'}));
  // A cut sequence is one U+FFFD; a surrogate or an overlong form is no start of one.
  EXPECT_EQ(DecodeUtf8("\xE2\x82("), (std::vector<char32_t>{0xFFFD, U'('}));
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xF4\x8F\xBF\xBF"), (std::vector<char32_t>{0x10FFFF}));
  EXPECT_EQ(DecodeUtf8(""), (std::vector<char32_t>{}));
}

}  // namespace
}  // namespace gw
