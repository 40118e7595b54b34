// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/sdl/KeyTranslator.h"

#include "frontends/host/Cp437.h"

namespace gw {

namespace {

std::string Extended(int scanCode) { return std::string{'\0', char(scanCode)}; }

// The PC's scan code of a cursor, editing or function key, or 0.
int ScanCodeOf(SDL_Keycode key, bool numLock) {
  switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return 59 + int(key - SDLK_F1);
  if (numLock) return 0;
  // Without Num Lock the keypad is the cursor block.
  switch (key) {
    case SDLK_KP_8: return 72;
    case SDLK_KP_2: return 80;
    case SDLK_KP_4: return 75;
    case SDLK_KP_6: return 77;
    case SDLK_KP_7: return 71;
    case SDLK_KP_1: return 79;
    case SDLK_KP_9: return 73;
    case SDLK_KP_3: return 81;
    case SDLK_KP_0: return 82;
    case SDLK_KP_PERIOD: return 83;
    default: return 0;
  }
}

}  // namespace

KeyMeaning MeaningOf(SDL_Keycode key, uint16_t mod) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return {"\r", false};
    case SDLK_ESCAPE: return {"\x1b", false};
    case SDLK_BACKSPACE: return {"\b", false};
    case SDLK_TAB: return {"\t", false};
    default: break;
  }
  const bool numLock = (mod & KMOD_NUM) != 0;
  if (int scan = ScanCodeOf(key, numLock)) return {Extended(scan), false};
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & (KMOD_ALT | KMOD_MODE)) != 0;
  // Ctrl with a letter enters its control code, as on the PC; SDL gives no text for it.
  if (key >= SDLK_a && key <= SDLK_z && ctrl && !alt) return {std::string(1, char(key - SDLK_a + 1)), false};
  // Keys that name a character (the layout's own ones included) and the keypad may type.
  const bool names = (key & SDLK_SCANCODE_MASK) == 0 && key >= 32;
  const bool keypadDigit = (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD;
  const bool keypadSign = key >= SDLK_KP_DIVIDE && key <= SDLK_KP_PLUS;
  if (names || keypadSign || (keypadDigit && numLock)) return {"", true};
  // Shift, Ctrl, Alt, the lock keys and every key without a PC meaning end pauses only.
  return {"", false};
}

KeyTranslator::Command KeyTranslator::HostCommand(const SDL_Keysym& key, bool repeat) {
  const bool alt = (key.mod & KMOD_ALT) != 0, ctrl = (key.mod & KMOD_CTRL) != 0;
  // Moves in time repeat while held; switches do not.
  Command moves = Command::None, once = Command::None;
  if (alt && !ctrl) {
    switch (key.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER: once = Command::ToggleFullscreen; break;
      case SDLK_PAUSE: once = Command::Pause; break;
      case SDLK_EQUALS:
      case SDLK_PLUS:
      case SDLK_KP_PLUS: once = Command::LargerWindow; break;
      case SDLK_MINUS:
      case SDLK_KP_MINUS: once = Command::SmallerWindow; break;
      case SDLK_LEFT: moves = Command::Back; break;
      case SDLK_RIGHT: moves = Command::Forward; break;
      case SDLK_PAGEUP: moves = Command::PreviousScene; break;
      case SDLK_PAGEDOWN: moves = Command::NextScene; break;
      case SDLK_COMMA: moves = Command::StepBack; break;
      case SDLK_PERIOD: moves = Command::StepForward; break;
      case SDLK_HOME: once = Command::ToStart; break;
      case SDLK_DOWN: once = Command::Slower; break;
      case SDLK_UP: once = Command::Faster; break;
      case SDLK_BACKSPACE: once = Command::Backwards; break;
      default: break;
    }
  }
  if (ctrl && !alt && (key.mod & KMOD_MODE) == 0) {
    if (key.sym == SDLK_q || key.sym == SDLK_c || key.sym == SDLK_PAUSE) moves = Command::Quit;
    if (key.sym == SDLK_p) once = Command::Pause;
    if (key.sym == SDLK_F5) once = Command::Screenshot;
    if (key.sym == SDLK_l) once = Command::CopyLink;
    if (key.sym == SDLK_F1) once = Command::ShowKeys;
  }
  if (moves != Command::None) return moves;
  return repeat ? Command::None : once;
}

const std::vector<std::string>& KeyTranslator::HostKeyList() {
  static const std::vector<std::string> list{
      "The player's keys (Ctrl+F1 hides them)",
      "",
      "Alt+Enter       full screen or window",
      "Ctrl+P          pause and resume",
      "Alt+Pause       pause and resume",
      "Alt+=, Alt+-    window scale up, down",
      "Ctrl+F5         screenshot",
      "Ctrl+L          link to this moment",
      "Ctrl+F1         this list",
      "Ctrl+Q, Ctrl+C  quit",
      "Ctrl+Break      quit",
      "Alt+Left/Right  5 s back, 5 s on",
      "Alt+PgUp/PgDn   scene before, next",
      "Alt+Home        the start",
      "Alt+, Alt+.     frame back, on",
      "Alt+Down/Up     slower, faster",
      "Alt+Backspace   play backwards, forward",
      "",
      "Every other key goes to the demo.",
  };
  return list;
}

namespace {

bool IsHeldModifier(SDL_Keycode key) {
  return key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LSHIFT ||
         key == SDLK_RSHIFT;
}

std::string NameOf(SDL_Keycode key) { return std::to_string(int(key)); }

// A repeat of a host key, which gives no command but must not reach the demo either.
bool RepeatsHostKey(const SDL_Keysym& key, bool repeat) {
  return repeat && KeyTranslator::HostCommand(key, false) != KeyTranslator::Command::None;
}

}  // namespace

KeyTranslator::Command KeyTranslator::KeyDown(const SDL_Keysym& key, bool repeat, int64_t realNs) {
  const Command command = HostCommand(key, repeat);
  if (command != Command::None || RepeatsHostKey(key, repeat)) {
    SettlePending();
    // The modifiers held for it were part of the host key.
    typed_.Chord();
    // Alt+= may type its '=' as well, which is the host key's too.
    echoMayFollow_ = true;
    return command;
  }
  SettlePending();
  echoMayFollow_ = false;
  if (IsHeldModifier(key.sym)) {
    // Held down, it repeats nothing the demo could take.
    if (!repeat) typed_.ModifierDown(NameOf(key.sym), realNs);
    return Command::None;
  }
  KeyMeaning meaning = MeaningOf(key.sym, key.mod);
  if (meaning.mayType) {
    pending_ = Pending{realNs, std::move(meaning.code)};
  } else {
    typed_.Add(realNs, std::move(meaning.code));
    echoMayFollow_ = true;
  }
  return Command::None;
}

void KeyTranslator::KeyUp(const SDL_Keysym& key) {
  if (IsHeldModifier(key.sym)) typed_.ModifierUp(NameOf(key.sym));
}

void KeyTranslator::Clear() {
  pending_.reset();
  echoMayFollow_ = false;
  typed_.Clear();
}

void KeyTranslator::Postpone(int64_t fromNs, int64_t toNs) {
  typed_.Postpone(fromNs, toNs);
  if (pending_ && pending_->realNs >= fromNs) pending_->realNs = toNs;
}

void KeyTranslator::TextInput(std::string_view utf8, int64_t realNs) {
  bool first = true;
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 32 || cp == 127) continue;  // not typed text
    std::optional<uint8_t> byte = Cp437Of(cp);
    std::string code = byte ? std::string(1, char(*byte)) : std::string();
    if (first && pending_) {
      // The text of the key that just went down.
      pending_->code = std::move(code);
      SettlePending();
    } else if (first && echoMayFollow_) {
      // Belongs to a key already reported.
    } else {
      // Text without a key of its own (an input method): one key per character.
      typed_.Add(realNs, std::move(code));
    }
    first = false;
  }
  echoMayFollow_ = false;
}

void KeyTranslator::OtherEvent() { echoMayFollow_ = false; }

void KeyTranslator::Settle(int64_t realNs) {
  if (std::optional<int64_t> deadline = SettleDeadline(); deadline && realNs >= *deadline) SettlePending();
}

std::optional<int64_t> KeyTranslator::SettleDeadline() const {
  if (!pending_) return std::nullopt;
  return pending_->realNs + kTextWaitNs;
}

void KeyTranslator::SettlePending() {
  if (!pending_) return;
  typed_.Add(pending_->realNs, std::move(pending_->code));
  pending_.reset();
}

}  // namespace gw
