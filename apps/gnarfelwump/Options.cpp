// SPDX-License-Identifier: GPL-2.0-or-later
#include "Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/ClockOption.h"
#include "common/CommandLine.h"
#include "common/Digits.h"
#include "common/MomentOption.h"
#include "driver/RunDemo.h"

namespace gw {

namespace {

// Turns the player's command line into a PlayerOptions, or into an exit status when the program
// should end at once. CLI11 collects the arguments as flags and plain texts; the checks after the
// parse turn those texts into numbers, a clock, a moment or a link, and stop at the first one that
// fails. The clock and moment parsers are the ones the browser page uses too, so both read such
// values alike. PlayInWindow takes the finished options and refuses the clashes that are not
// looked for here, some of which depend on standard input or the run file. The key list below is
// the foot of the help text.
constexpr const char* kKeys =
    "Keys:\n"
    "  Alt+Enter        full screen or a window\n"
    "  Ctrl+P, Alt+Pause\n"
    "                   pause and resume: nothing moves; a label on the picture and the\n"
    "                   title say so\n"
    "  Alt+=, Alt+-     the window's next or previous whole scale of 320x240, round from 1x\n"
    "                   to the largest the screen holds\n"
    "  Ctrl+F5          screenshot: the picture as shown and the native one, two PNG files\n"
    "  Ctrl+L           a link to this moment, as the page's address holds it, on the clipboard\n"
    "                   and standard error; --link opens it\n"
    "  Ctrl+F1          the list of these keys on the picture, until pressed again\n"
    "  Ctrl+Q, Ctrl+C, Ctrl+Break\n"
    "                   quit at once (so does closing the window)\n"
    "  Alt+Left, Alt+Right\n"
    "                   5 s back, 5 s on\n"
    "  Alt+Page Up, Alt+Page Down\n"
    "                   the start of the scene before, of the next scene\n"
    "  Alt+Home         back to the start\n"
    "  Alt+Comma, Alt+Period\n"
    "                   one frame back, one on, and pause there\n"
    "  Alt+Backspace    play backwards from the frame shown, -1x; again: forward. Any other\n"
    "                   time key or the pause ends it there, the start pauses; the demo's keys\n"
    "                   do nothing meanwhile\n"
    "  Alt+Down, Alt+Up\n"
    "                   slower, faster: 1/8x to 4x, backwards -1x to -4x. After every move the\n"
    "                   picture is the render's of the same run; going back drops the keys\n"
    "                   typed after that moment, and the title shows the scene, the moment and\n"
    "                   the speed\n"
    "  Escape           during a long move (its progress on the picture), cancels it: the\n"
    "                   run stays at the frame shown before\n"
    "  any other key    goes to the demo as on the PC: it ends a pause, ends the run after\n"
    "                   the current pass of the rings, and ends the closing message, which\n"
    "                   repeats until a key is pressed\n"
    "These keys never reach the demo, nor does the Shift, Ctrl or Alt pressed for them, however\n"
    "slowly typed. For three seconds at start a line on the picture names Ctrl+F1; texts on the\n"
    "picture are never in a screenshot or a run file.\n"
    "\n"
    "Every moment printed (a screenshot's, the title's) names its frame as frame:N beside its\n"
    "seconds; either gives that frame back: --from frame:1548, --from 22.114285,\n"
    "gnarfelwump-render --replay run.txt --from frame:1548 --to frame:1549 frames/\n"
    "\n"
    "Standard input that is a file or a pipe stands in for the keyboard when the demo polls for a\n"
    "key, one byte a key, as on the PC; --keyboard keeps the keyboard in charge.\n"
    "Screenshots go to --screenshot-dir, else $XDG_PICTURES_DIR, else ~/Pictures, else the current\n"
    "folder, as gnarfelwump-YYYYMMDD-HHMMSS-NN.png (as shown) and ...-NN-native.png.";

// "WxH": two whole numbers from 16 to 16384.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
  // The range holds for each side: "640x480" gives 640 and 480, while "640x8" gives nothing
  // because 8 is under 16, and the caller then quotes the text in its error.
  const std::optional<std::pair<int64_t, int64_t>> size = WidthByHeight(text, 16, 16384);
  if (!size) return std::nullopt;
  // Both numbers are at most 16384 by now, so narrowing them from 64 bits to int loses nothing.
  return std::pair{int(size->first), int(size->second)};
}

}  // namespace

// Gives the shared UsageError this program's name. PlayInWindow reports its own refusals through
// it as well, so a clash found late reads and ends like one found here.
int PlayerUsageError(const std::string& problem) { return UsageError("gnarfelwump", problem); }

// Each option is bound by reference to a local variable that is filled during ParseCommandLine, so
// the values mean something only after that call. A failed check sets the status and returns with
// the options still empty, which main takes as the sign to exit with that status.
ParsedPlayerOptions ParsePlayerOptions(int argc, char** argv) {
  CLI::App app{"Plays the Gnarfelwump demo full-screen on the clock of its reference PC.", "gnarfelwump"};
  app.footer(kKeys);
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("gnarfelwump ") + GNARF_VERSION);
  bool window = false, fullscreen = false, keyboard = false, force = false, integerScale = false, loop = false;
  // Numbers, clock and moments are taken as text too, so that the checks below set their ranges
  // and word their errors, quoting what was typed.
  std::string clockText, monitorText, screenshotDir, recordPath, replayPath, scaleText, windowSizeText, fromText,
      linkText;
  app.add_flag("--window", window, "start in a window instead of full screen");
  app.add_flag("--fullscreen", fullscreen, "start full screen (the default)");
  app.add_option("--scale", scaleText,
                 "the window is N times 320x240 (2: 640x480), at most what the screen holds; starts in it "
                 "unless --fullscreen is given")
      ->type_name("N");
  app.add_option("--window-size", windowSizeText,
                 "the window's inside is W by H pixels (16 to 16384 each); starts in it unless --fullscreen is given")
      ->type_name("WxH");
  app.add_flag("--integer-scale", integerScale,
               "whole pixels only: each of the demo's pixels a block of whole screen pixels, as near 4:3 as "
               "such blocks allow, no smoothing (bigger black borders)");
  app.add_flag("--loop", loop, "play the demo again each time it ends, until it is quit");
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
  app.add_option("--from", fromText,
                 "start there: seconds of virtual time, a frame as frame:N (70 a second), or a scene by its name")
      ->type_name("SECONDS|frame:N|SCENE");
  app.add_option("--replay", replayPath, "play a run file's run again: its clock and keys, not the keyboard's")
      ->type_name("FILE");
  app.add_option("--link", linkText,
                 "open a link to a moment (the page's address, or its query clock=...&keys=...&t=..., as Ctrl+L "
                 "gives it): that run, from that moment")
      ->type_name("URL");

  ParsedPlayerOptions parsed;
  // A status here means the program is done, as after the help or a usage error; nothing means the
  // arguments parsed and the checks can go on.
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv, "gnarfelwump")) {
    parsed.status = *status;
    return parsed;
  }

  if (window && fullscreen) {
    parsed.status = PlayerUsageError("--window and --fullscreen cannot both be given");
    return parsed;
  }
  // Other clashes pass this function: --clock with --replay, and --loop with --record, are refused
  // in PlayInWindow.
  if (app.count("--record") > 0 && app.count("--replay") > 0) {
    parsed.status = PlayerUsageError("--record and --replay cannot both be given");
    return parsed;
  }
  if (app.count("--scale") > 0 && app.count("--window-size") > 0) {
    parsed.status = PlayerUsageError("--scale and --window-size cannot both be given");
    return parsed;
  }
  // Filled step by step and handed over only at the end, so a caller never sees options that are
  // half checked.
  PlayerOptions o;
  // Full screen unless --window is given. The fullscreen flag itself matters again further down:
  // "--scale 2" alone ends in a window, while "--scale 2 --fullscreen" stays full screen and still
  // keeps the scale of 2.
  o.fullscreen = !window;
  o.keyboard = keyboard;
  o.integerScale = integerScale;
  o.loop = loop;
  // The count tells whether the option was given at all, so a given but unusable text is refused
  // instead of passing for the default.
  if (app.count("--scale") > 0) {
    // The lower bound of 1 also keeps 0 free, which in windowScale stands for an option not given.
    const std::optional<int64_t> scale = WholeNumber(scaleText, 1, 16);
    if (!scale) {
      parsed.status = PlayerUsageError("--scale wants a whole number from 1 to 16, not '" + scaleText + "'");
      return parsed;
    }
    o.windowScale = int(*scale);
  }
  if (app.count("--window-size") > 0) {
    o.windowSize = ParseWindowSize(windowSizeText);
    if (!o.windowSize) {
      parsed.status =
          PlayerUsageError("--window-size wants WxH, two whole numbers from 16 to 16384, not '" + windowSizeText + "'");
      return parsed;
    }
  }
  // A size for the window means playing in it, unless full screen is asked for.
  if ((o.windowScale > 0 || o.windowSize) && !fullscreen) o.fullscreen = false;
  // Without the option clockHundredths stays empty, and PlayInWindow then reads the host's local
  // time, again for each new run of a --loop.
  if (app.count("--clock") > 0) {
    o.clockHundredths = ParseClock(clockText);
    if (!o.clockHundredths) {
      parsed.status = PlayerUsageError(ClockProblem(clockText));
      return parsed;
    }
  }
  if (app.count("--display") > 0) {
    // Only the form of the number is judged here. Whether that monitor exists shows when the
    // window opens, where PlayInWindow turns a NoSuchMonitorError into a usage error.
    const std::optional<int64_t> monitor = WholeNumber(monitorText, 0, 99);
    if (!monitor) {
      parsed.status = PlayerUsageError("--display wants a monitor number, 0 for the first, not '" + monitorText + "'");
      return parsed;
    }
    o.monitor = int(*monitor);
  }
  if (app.count("--screenshot-dir") > 0) {
    // With an error code is_directory returns false instead of throwing, so a folder that cannot
    // be examined gets the same message as one that does not exist.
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
  // The path is not opened here. The RunFileWriter made in PlayInWindow gets it together with
  // force, and reports an existing file from there.
  if (app.count("--record") > 0) o.recordPath = recordPath;
  o.force = force;
  if (app.count("--replay") > 0) o.replayPath = replayPath;
  if (app.count("--from") > 0) {
    // PlayInWindow looks a scene's name up in SceneNames() again to get its index, so the names
    // accepted here must come from that same list. A frame counts at 70 a second: frame:1548 is
    // 1548 / 70, about 22.114285 s.
    o.from = ParseMoment(fromText, SceneNames());
    if (!o.from) {
      parsed.status = PlayerUsageError(MomentProblem("--from", fromText, SceneNames()));
      return parsed;
    }
  }
  if (app.count("--link") > 0) {
    // PlayInWindow takes the clock and the moment from the link whenever there is one, so a
    // --clock or --from beside it would be dropped without a word; a run file would bring a second
    // set of keys.
    for (const char* other : {"--clock", "--replay", "--from"}) {
      if (app.count(other) > 0) {
        parsed.status = PlayerUsageError(std::string("--link holds the run and its moment, and ") + other +
                                         " cannot be given with it");
        return parsed;
      }
    }
    std::string problem;
    // The parser puts its reason in problem, which is read only when no link comes back. The last
    // argument returns text unchanged, where the browser page passes a function that goes through
    // MessageText.
    o.link = ParseMomentLink(linkText, SceneNames(), problem, [](std::string_view text) { return std::string(text); });
    if (!o.link) {
      parsed.status = PlayerUsageError("--link: " + problem);
      return parsed;
    }
  }
  // The only place the options are set; the status keeps its 0.
  parsed.options = o;
  return parsed;
}

}  // namespace gw
