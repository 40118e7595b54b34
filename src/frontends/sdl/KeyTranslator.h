// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keyboard as the PC's: every key-down and auto-repeat becomes one key event that
// enters what the key types (a CP437 character), its two-byte code (0 and the PC scan code), or
// nothing (Shift, Ctrl, Alt, the lock keys).
#pragma once

#include <SDL.h>

#include "frontends/host/TypedKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// What a key-down enters, as far as the key itself tells.
struct KeyMeaning {
  std::string code;      // entered when the key types no text
  bool mayType = false;  // SDL may follow the key-down with the text it types, which then counts
};
KeyMeaning MeaningOf(SDL_Keycode key, uint16_t mod);

// SDL reports a typing key as a key-down followed by a text event. The translator pairs them so
// that each key-down gives exactly one key: the typed character when the text comes, the key's
// own code when it does not (a dead key, Ctrl+letter). The keys go to the TypedKeys given, which
// holds Shift, Ctrl and Alt until it is known whether they were the player's.
class KeyTranslator {
 public:
  // How long a key that may type waits for its text before it counts as typing nothing.
  static constexpr int64_t kTextWaitNs = 20'000'000;

  explicit KeyTranslator(TypedKeys& typed) : typed_(typed) {}

  enum class Command {
    None,
    ToggleFullscreen,
    Quit,
    Pause,
    Screenshot,
    ShowKeys,
    LargerWindow,
    SmallerWindow,
    Back,
    Forward,
    PreviousScene,
    NextScene,
    ToStart,
    StepBack,
    StepForward,
    Slower,
    Faster,
    CopyLink,
    Backwards,
  };

  // The player's own keys, which never reach the demo, nor does the Shift, Ctrl or Alt held for them,
  // nor the text they type: Alt+Enter (full screen or window), Ctrl+Q, Ctrl+C and Ctrl+Break
  // (quit; a full-screen window leaves no terminal to press Ctrl+C in), Alt+Pause and Ctrl+P
  // (pause and resume; Ctrl+P for keyboards without Pause), Ctrl+F5 (screenshot), Ctrl+L (a link
  // to this moment, as the page's address holds it, on the clipboard), Ctrl+F1 (the
  // list of these keys on screen), Alt+= or Alt++ and Alt+- (the next and the previous whole
  // scale of the window); and the run's time: Alt+Left and Alt+Right (5 s back and on), Alt+Page
  // Up and Alt+Page Down (the scene before and the next), Alt+Home (the start), Alt+Comma and
  // Alt+Period (a frame back and on while paused), Alt+Down and Alt+Up (slower and faster). Held,
  // the moves and Quit repeat.
  static Command HostCommand(const SDL_Keysym& key, bool repeat);
  // The same keys as the list the player shows on screen (Ctrl+F1), CP437 text.
  static const std::vector<std::string>& HostKeyList();

  // A key-down: the player's command it gives, if any; otherwise the key is kept for the demo.
  Command KeyDown(const SDL_Keysym& key, bool repeat, int64_t realNs);
  // A held Shift, Ctrl or Alt going up with no host key since was the demo's.
  void KeyUp(const SDL_Keysym& key);
  void TextInput(std::string_view utf8, int64_t realNs);
  // Any other event: text after it no longer belongs to the key before.
  void OtherEvent();
  // Settles a key still waiting for its text once `realNs` is past its wait.
  void Settle(int64_t realNs);

  // The moment a waiting key settles by itself, if one waits.
  std::optional<int64_t> SettleDeadline() const;
  // Whether a key that went down at or before `realNs` still waits for its text.
  bool WaitingFor(int64_t realNs) const { return pending_ && pending_->realNs <= realNs; }

  // Keys that went down at or after `fromNs` count as going down at `toNs` (the player's pause
  // held them).
  void Postpone(int64_t fromNs, int64_t toNs);
  // Forgets every key not yet taken, settled or not (the run they were typed for is left).
  void Clear();

 private:
  // A key-down waiting for the text it types.
  struct Pending {
    int64_t realNs = 0;
    std::string code;
  };
  void SettlePending();

  TypedKeys& typed_;
  std::optional<Pending> pending_;
  // A key that types nothing was just reported; a text event right after it is its echo.
  bool echoMayFollow_ = false;
};

}  // namespace gw
