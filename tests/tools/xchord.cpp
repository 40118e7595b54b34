// SPDX-License-Identifier: GPL-2.0-or-later
// xchord KEY[+KEY...]: presses the keys in order on the X server of $DISPLAY and lets them go in
// the opposite order, every key event in one write, so that however busy the machine, the
// server makes them one after another at once. (xdotool asks the server between the key events
// of a chord; a busy machine can hold it there for longer than the player holds back a lone
// Ctrl or Alt.) Names are X key names, with alt, ctrl and shift as xdotool spells them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xchord KEY[+KEY...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xchord: cannot open the display\n");
    return 1;
  }
  std::vector<KeyCode> codes;
  const std::string chord = argv[1];
  for (size_t start = 0; start <= chord.size();) {
    const size_t plus = chord.find('+', start);
    std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (name == "alt") name = "Alt_L";
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::fprintf(stderr, "xchord: no key '%s' on this keyboard\n", name.c_str());
      return 2;
    }
    codes.push_back(code);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
  XSync(display, False);  // one write, and the server has made the events when it answers
  XCloseDisplay(display);
  return 0;
}
