// SPDX-License-Identifier: GPL-2.0-or-later
#include "Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/ClockOption.h"
#include "common/CommandLine.h"

namespace gw {

namespace {

constexpr const char* kKeys =
    "Keys:\n"
    "  Alt+Enter        full screen or a window\n"
    "  Alt+Pause        pause and resume: nothing moves; a mark beside the picture and the\n"
    "                   title say so\n"
    "  Ctrl+F5          screenshot: the picture as shown and the native one, two PNG files\n"
    "  Ctrl+Q, Ctrl+C   quit at once (so does closing the window)\n"
    "  Alt+Left/Right   5 s back, 5 s on\n"
    "  Alt+PgUp/PgDn    the start of the scene before, of the next scene\n"
    "  Alt+Home         back to the start\n"
    "  Alt+Comma/Period one frame back, one on, and pause there\n"
    "  Alt+Down/Up      slower, faster: 1/8x to 4x. After every move the picture is the\n"
    "                   render's of the same run; going back drops the keys typed after that\n"
    "                   moment, and the title shows the scene, the moment and the speed\n"
    "  any other key    goes to the demo as on the PC: it ends a pause, ends the run after\n"
    "                   the current pass of the rings, and ends the closing message, which\n"
    "                   repeats until a key is pressed\n"
    "These keys never reach the demo, nor does the Ctrl or Alt pressed for them.\n"
    "\n"
    "Standard input that is a file or a pipe stands in for the keyboard when the demo polls for a\n"
    "key, one byte a key, as on the PC; --keyboard keeps the keyboard in charge.\n"
    "Screenshots go to --screenshot-dir, else $XDG_PICTURES_DIR, else ~/Pictures, else the current\n"
    "folder, as gnarfelwump-YYYYMMDD-HHMMSS-NN.png (as shown) and ...-NN-native.png.";

}  // namespace

int PlayerUsageError(const std::string& problem) { return UsageError("gnarfelwump", problem); }

ParsedPlayerOptions ParsePlayerOptions(int argc, char** argv) {
  CLI::App app{"Plays the Gnarfelwump demo full-screen on the clock of its reference PC.", "gnarfelwump"};
  app.footer(kKeys);
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("gnarfelwump ") + GNARF_VERSION);
  bool window = false, fullscreen = false, keyboard = false, force = false;
  std::string clockText, monitorText, screenshotDir, recordPath, replayPath;
  app.add_flag("--window", window, "start in a window instead of full screen");
  app.add_flag("--fullscreen", fullscreen, "start full screen (the default)");
  app.add_option("--clock", clockText, "the time of day the PC's clock shows at start (default: now)")
      ->type_name("HH:MM:SS[.cc]");
  app.add_option("--display", monitorText, "the monitor to play on, 0 for the first (default 0)")->type_name("N");
  app.add_flag("--keyboard", keyboard, "keys come from the keyboard even when standard input is a file or a pipe");
  app.add_option("--screenshot-dir", screenshotDir, "where Ctrl+F5 writes its screenshots")->type_name("DIR");
  app.add_option("--record", recordPath,
                 "keep this run in a run file: its clock and every key (written as FILE.recording while it plays; "
                 "an existing FILE is kept unless --force)")
      ->type_name("FILE");
  app.add_flag("--force", force, "--record may replace an existing FILE");
  app.add_option("--replay", replayPath, "play a run file's run again: its clock and keys, not the keyboard's")
      ->type_name("FILE");

  ParsedPlayerOptions parsed;
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv, "gnarfelwump")) {
    parsed.status = *status;
    return parsed;
  }

  if (window && fullscreen) {
    parsed.status = PlayerUsageError("--window and --fullscreen cannot both be given");
    return parsed;
  }
  if (app.count("--record") > 0 && app.count("--replay") > 0) {
    parsed.status = PlayerUsageError("--record and --replay cannot both be given");
    return parsed;
  }
  PlayerOptions o;
  o.fullscreen = !window;
  o.keyboard = keyboard;
  if (app.count("--clock") > 0) {
    o.clockHundredths = ParseClock(clockText);
    if (!o.clockHundredths) {
      parsed.status = PlayerUsageError(ClockProblem(clockText));
      return parsed;
    }
  }
  if (app.count("--display") > 0) {
    int monitor = 0;
    bool ok = !monitorText.empty() && monitorText.size() <= 2;
    for (char c : monitorText) ok = ok && c >= '0' && c <= '9';
    if (ok) monitor = std::stoi(monitorText);
    if (!ok) {
      parsed.status = PlayerUsageError("--display wants a monitor number, 0 for the first, not '" + monitorText + "'");
      return parsed;
    }
    o.monitor = monitor;
  }
  if (app.count("--screenshot-dir") > 0) {
    std::error_code error;
    if (screenshotDir.empty() || !std::filesystem::is_directory(screenshotDir, error)) {
      parsed.status = PlayerUsageError("--screenshot-dir wants an existing folder, not '" + screenshotDir + "'");
      return parsed;
    }
    o.screenshotDir = screenshotDir;
  }
  if (force && app.count("--record") == 0) {
    parsed.status = PlayerUsageError("--force is for --record, to replace an existing run file");
    return parsed;
  }
  if (app.count("--record") > 0) o.recordPath = recordPath;
  o.force = force;
  if (app.count("--replay") > 0) o.replayPath = replayPath;
  parsed.options = o;
  return parsed;
}

}  // namespace gw
