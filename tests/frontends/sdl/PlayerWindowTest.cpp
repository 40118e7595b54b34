// SPDX-License-Identifier: GPL-2.0-or-later
// The player in a real window on a private Xvfb server, looked at through screenshots and typed
// on with xdotool.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "apps/render/RenderTestSupport.h"
#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "frontends/presentation/PictureLayout.h"
#include "frontends/presentation/SharpScaling.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A 16:10 screen, so that the 4:3 picture has black columns at both sides.
constexpr int kScreenWidth = 1280, kScreenHeight = 800;

// How long the player may take, on a busy machine, to end after a quit (the sanitized build
// checks for leaks on the way out), and to play on to the end of the rings' first pass (27 s of
// the run; a player that falls behind real time sets its clock anew, so the run takes longer).
// Bounds on a slow machine, not speeds asserted: a run that never ends still fails.
constexpr seconds kQuitEnds{30};
constexpr seconds kRunEnds{240};

#define NEEDS_XVFB()                                                    \
  do {                                                                  \
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";       \
  } while (0)

// The screen during the notice's pause, from the same run on the headless display.
OwnedFrame NoticeFrame() {
  struct Enough {};
  HeadlessDisplay display;
  std::optional<OwnedFrame> notice;
  display.SetFrameSink([&](const Frame& frame) {
    if (frame.atNs >= 4'500'000'000) {
      notice = OwnedFrame::Of(frame);
      throw Enough{};
    }
  });
  Machine machine(display);
  try {
    RunProgram(machine, RunDemo);
  } catch (const Enough&) {
  }
  EXPECT_TRUE(notice.has_value());
  return notice.value_or(OwnedFrame{});
}

uint32_t Rgb(const OwnedFrame& frame, uint8_t attribute) {
  const Rgb6 c = frame.palette[attribute];
  auto expand = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return expand(c.r) << 16 | expand(c.g) << 8 | expand(c.b);
}

struct Comparison {
  int checked = 0, wrong = 0;
  int colourNineByRow[25] = {};  // per text row of the frame
  std::string firstWrong;
  bool Matches() const { return checked > 0 && wrong == 0; }
};

// Compares the screenshot with the frame at the centre of every frame pixel, and the columns
// beside the 4:3 picture with black. With every pixel repeated at least twice before the linear
// step, the screen pixel nearest a frame pixel's centre takes that pixel's colour unblended.
Comparison Compare(const Screenshot& shot, const OwnedFrame& frame) {
  Comparison c;
  const PictureLayout l = PictureLayout::For(frame.width, frame.height, shot.width, shot.height, kCpuLargestRepeat);
  EXPECT_GE(std::min(l.scaleX, l.scaleY), 2);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t a = frame.At(x, y);
      const int sx = l.x + int((2 * int64_t(x) + 1) * l.width / (2 * frame.width));
      const int sy = l.y + int((2 * int64_t(y) + 1) * l.height / (2 * frame.height));
      ++c.checked;
      if (shot.At(sx, sy) != Rgb(frame, a)) {
        if (c.wrong++ == 0) {
          std::ostringstream s;
          s << "frame pixel (" << x << "," << y << ") at screen (" << sx << "," << sy << "): 0x" << std::hex
            << shot.At(sx, sy) << ", not 0x" << Rgb(frame, a);
          c.firstWrong = s.str();
        }
      } else if (a == 9) {
        ++c.colourNineByRow[y / 8];
      }
    }
  }
  std::vector<int> borders;  // the outer and inner columns of each black side there is
  if (l.x > 0) borders.insert(borders.end(), {0, l.x - 1});
  if (l.x + l.width < shot.width) borders.insert(borders.end(), {l.x + l.width, shot.width - 1});
  for (int y = 0; y < shot.height; y += 7) {
    for (int x : borders) {
      ++c.checked;
      if (shot.At(x, y) != 0 && c.wrong++ == 0) c.firstWrong = "the border is not black at x " + std::to_string(x);
    }
  }
  return c;
}

// Takes screenshots until one matches the frame, or the time is up; the last comparison.
Comparison WaitForPicture(const XvfbServer& x, const OwnedFrame& frame, ChildProcess& player, seconds timeout) {
  Comparison last;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline && player.Running()) {
    if (std::optional<Screenshot> shot = TakeScreenshot(x)) {
      last = Compare(*shot, frame);
      if (last.Matches()) break;
    }
    std::this_thread::sleep_for(milliseconds(150));
  }
  return last;
}

TEST(PlayerWindow, ShowsTheNoticeInColourNineAtItsPlaceInsideThe4By3Picture) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x);
  const Comparison c = WaitForPicture(x, notice, player, seconds(20));
  EXPECT_TRUE(c.Matches()) << c.wrong << " of " << c.checked << " points differ; first: " << c.firstWrong
                           << "\nplayer: " << player.Stderr();
  // The three lines are on rows 11, 12 and 14, and nowhere else.
  for (int row = 0; row < 25; ++row) {
    const bool text = row == 10 || row == 11 || row == 13;
    EXPECT_EQ(c.colourNineByRow[row] > 0, text) << "row " << row + 1;
  }
}

struct Geometry {
  int width = 0, height = 0, x = 0, y = 0;
};

// The player window's size and place, as the X server has them.
std::optional<Geometry> PlayerWindow(const XvfbServer& x) {
  const ProcessResult tree = RunTool({"xwininfo", "-display", x.Display(), "-root", "-tree"});
  std::istringstream lines(tree.out);
  for (std::string line; std::getline(lines, line);) {
    // "Gnarfelwump", or "Gnarfelwump (paused: ...)" while paused.
    const size_t name = line.find("\"Gnarfelwump");
    if (name == std::string::npos || line.find("\":", name) == std::string::npos) continue;
    // ...: ("gnarfelwump" "gnarfelwump")  640x480+320+160  +320+160
    const size_t close = line.find(')', line.find("\":", name));
    Geometry g;
    if (close != std::string::npos &&
        std::sscanf(line.c_str() + close + 1, " %dx%d+%d+%d", &g.width, &g.height, &g.x, &g.y) == 4) {
      return g;
    }
  }
  return std::nullopt;
}

// Waits until the window has a size that `wanted` accepts.
template <typename Wanted>
std::optional<Geometry> WaitForWindow(const XvfbServer& x, Wanted wanted) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<Geometry> g = PlayerWindow(x); g && wanted(*g)) return g;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return std::nullopt;
}

Screenshot Crop(const Screenshot& shot, const Geometry& g) {
  Screenshot part;
  part.width = g.width;
  part.height = g.height;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) part.rgb.push_back(shot.At(g.x + x, g.y + y));
  }
  return part;
}

TEST(PlayerWindow, AltEnterSwitchesToA4By3WindowAndBack) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x);
  ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches());
  // Paused at once, so that the notice stays however long the switch takes on a busy machine.
  ASSERT_EQ(RunTool({"xdotool", "key", "--delay", "0", "alt+Pause"}, {x.DisplayEnv()}).status, 0);
  ASSERT_EQ(RunTool({"xdotool", "key", "alt+Return"}, {x.DisplayEnv()}).status, 0);
  const std::optional<Geometry> window = WaitForWindow(x, [](const Geometry& g) { return g.width < kScreenWidth; });
  ASSERT_TRUE(window.has_value()) << "no window";
  EXPECT_EQ(window->width * 3, window->height * 4);
  EXPECT_EQ(window->x, (kScreenWidth - window->width) / 2);
  EXPECT_EQ(window->y, (kScreenHeight - window->height) / 2);
  // The notice fills the window (a 4:3 window has no room beside the picture for the paused mark).
  std::optional<Comparison> inWindow;
  for (int attempt = 0; attempt < 20 && !(inWindow && inWindow->Matches()); ++attempt) {
    if (std::optional<Screenshot> shot = TakeScreenshot(x)) inWindow = Compare(Crop(*shot, *window), notice);
  }
  ASSERT_TRUE(inWindow.has_value());
  EXPECT_TRUE(inWindow->Matches()) << inWindow->wrong << " points differ; first: " << inWindow->firstWrong;
  ASSERT_EQ(RunTool({"xdotool", "key", "alt+Return"}, {x.DisplayEnv()}).status, 0);
  EXPECT_TRUE(WaitForWindow(x, [](const Geometry& g) { return g.width == kScreenWidth && g.height == kScreenHeight; }));
  EXPECT_TRUE(player.Running());
}

TEST(PlayerWindow, AKeyDuringTheNoticeEndsTheRunAfterTheRingEffectsFirstPass) {
  NEEDS_XVFB();
  // The key waits in the buffer until the ring effect's first key test (about 27 s in), which
  // ends the run; without it the closing scroller would run on for as long as no key comes.
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x);
  ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches());
  ASSERT_EQ(RunTool({"xdotool", "key", "space"}, {x.DisplayEnv()}).status, 0);
  const std::optional<int> status = player.Wait(kRunEnds);
  ASSERT_TRUE(status.has_value()) << "the key did not end the run";
  EXPECT_EQ(*status, 0) << player.Stderr();
  EXPECT_EQ(player.Stderr(), "");
}

TEST(PlayerWindow, PlaysTheWholeRunAndAKeyDuringTheScrollerEndsIt) {
  NEEDS_XVFB();
  // The scroller starts about 58 s into the run (whatever the clock), later on a busy machine:
  // the screen is looked at until its text shows. Cyan (attribute 3 of mode 13's default
  // palette) is the scroller's colour, and only its.
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x);
  int cyan = 0;
  const auto deadline = std::chrono::steady_clock::now() + seconds(300);
  while (cyan == 0 && player.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(500));
    if (std::optional<Screenshot> shot = TakeScreenshot(x)) {
      cyan = int(std::count(shot->rgb.begin(), shot->rgb.end(), 0x00AAAAu));
    }
  }
  ASSERT_TRUE(player.Running()) << player.Stderr();
  ASSERT_GT(cyan, 0) << "no scroller text on the screen";
  ASSERT_EQ(RunTool({"xdotool", "key", "Return"}, {x.DisplayEnv()}).status, 0);
  const std::optional<int> status = player.Wait(kQuitEnds);
  ASSERT_TRUE(status.has_value()) << "the key did not end the scroller";
  EXPECT_EQ(*status, 0) << player.Stderr();
}

TEST(PlayerWindow, SigtermSigintAndCtrlCEndTheRunWithStatusZero) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  for (const char* how : {"SIGTERM", "SIGINT", "ctrl+c"}) {
    SCOPED_TRACE(how);
    ChildProcess player = StartPlayer(x);
    ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches());
    if (std::string(how) == "ctrl+c") {
      ASSERT_EQ(RunTool({"xdotool", "key", how}, {x.DisplayEnv()}).status, 0);
    } else {
      player.Signal(std::string(how) == "SIGTERM" ? SIGTERM : SIGINT);
    }
    const std::optional<int> status = player.Wait(kQuitEnds);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(player.Stderr(), "");
  }
}

TEST(PlayerWindow, WithoutADisplayItSaysSoInOneLineAndEndsWithStatusOne) {
  // An empty SDL_VIDEODRIVER or DISPLAY names no driver or display: the same as none.
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{}, {"SDL_VIDEODRIVER="}, {"DISPLAY="}, {"DISPLAY=", "SDL_VIDEODRIVER="}}) {
    SCOPED_TRACE(env.empty() ? "nothing set" : env.back());
    ChildProcess player({GNARF_PLAYER_PATH}, env);
    const std::optional<int> status = player.Wait(seconds(20));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(player.Stderr(),
              "gnarfelwump: no display available (DISPLAY is not set); try gnarfelwump-render to render the demo to "
              "files\n");
  }
}

TEST(PlayerArguments, HelpVersionAndUsageErrorsOfOneLineWithStatusTwo) {
  char folderTemplate[] = "/tmp/gnarfelwump-args-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::filesystem::path folder = folderTemplate;
  const std::string damaged = (folder / "damaged.run").string(), foreign = (folder / "foreign.run").string();
  std::FILE* f = std::fopen(damaged.c_str(), "w");
  std::fputs("gnarfelwump-run 1\nclock 12:00:00.00\nkey 5000000000 20\nkey soon 20\nend 6000000000\n", f);
  std::fclose(f);
  f = std::fopen(foreign.c_str(), "w");
  std::fputs("\x89PNG\r\n", f);
  std::fclose(f);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string stdoutStart, stderrLine;
  } cases[] = {
      {{"--help"}, 0, "Plays the Gnarfelwump demo", ""},
      {{"-h"}, 0, "Plays the Gnarfelwump demo", ""},
      {{"--version"}, 0, "gnarfelwump ", ""},
      {{"extra"}, 2, "", "gnarfelwump: The following argument was not expected: extra (see --help)"},
      // An empty value after '=' never takes the next argument in its place.
      {{"--screenshot-dir=", folder.string()}, 2, "", "gnarfelwump: --screenshot-dir wants a value after '=' (see --help)"},
      // The render's reader and message, word for word.
      {{"--clock", "25:00"}, 2, "",
       "gnarfelwump: --clock wants a time of day HH:MM:SS or HH:MM:SS.cc, from 00:00:00 to 23:59:59.99, not "
       "'25:00' (see --help)"},
      {{"--replay", damaged, "--clock", "12:00:00"}, 2, "",
       "gnarfelwump: --clock cannot be given with --replay: the run file holds the clock (see --help)"},
      {{"--window", "--fullscreen"}, 2, "", "gnarfelwump: --window and --fullscreen cannot both be given (see --help)"},
      {{"--display", "second"}, 2, "",
       "gnarfelwump: --display wants a monitor number, 0 for the first, not 'second' (see --help)"},
      {{"--screenshot-dir", damaged}, 2, "",
       "gnarfelwump: --screenshot-dir wants an existing folder, not '" + damaged + "' (see --help)"},
      {{"--record", "a.run", "--replay", damaged}, 2, "",
       "gnarfelwump: --record and --replay cannot both be given (see --help)"},
      {{"--replay", damaged}, 2, "",
       "gnarfelwump: " + damaged + ", line 4: expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {{"--replay", foreign}, 2, "", "gnarfelwump: " + foreign + ", line 1: not a gnarfelwump run file"},
      // Standard input is a pipe here, so keys would not come from the keyboard.
      {{"--record", (folder / "new.run").string()}, 2, "",
       "gnarfelwump: --record keeps keyboard runs, and keys would come from standard input (add --keyboard) (see "
       "--help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> argv{GNARF_PLAYER_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess player(argv);
    const std::optional<int> status = player.Wait(seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(player.Stdout().substr(0, c.stdoutStart.size()), c.stdoutStart);
    if (c.status == 2) {
      EXPECT_EQ(player.Stderr(), c.stderrLine + "\n");
      EXPECT_EQ(player.Stdout(), "");
    } else {
      EXPECT_EQ(player.Stderr(), "");
    }
  }
  // Nothing was written for the refused runs.
  EXPECT_FALSE(std::filesystem::exists(folder / "new.run"));
  EXPECT_FALSE(std::filesystem::exists("a.run"));
  std::filesystem::remove_all(folder);
}

TEST(PlayerWindow, AClosedStandardInputLeavesTheKeyboardInChargeAndAPipeSaysSo) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  for (ChildProcess::Input input : {ChildProcess::Input::Closed, ChildProcess::Input::EmptyPipe}) {
    const bool closed = input == ChildProcess::Input::Closed;
    SCOPED_TRACE(closed ? "closed" : "pipe");
    ChildProcess player = StartPlayer(x, {}, input);
    ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches()) << player.Stderr();
    ASSERT_EQ(RunTool({"xdotool", "key", "ctrl+q"}, {x.DisplayEnv()}).status, 0);
    const std::optional<int> status = player.Wait(kQuitEnds);
    ASSERT_TRUE(status.has_value()) << "Ctrl+Q did not end the run";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(player.Stderr(),
              closed ? "" : "gnarfelwump: keys come from standard input (--keyboard keeps the keyboard in charge)\n");
  }
}

// The key lines of a run file.
std::vector<std::string> KeyLines(const std::string& runFile) {
  std::vector<std::string> keys;
  std::istringstream lines(runFile);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("key ", 0) == 0) keys.push_back(line);
  }
  return keys;
}

TEST(PlayerWindow, HostKeysNeverReachTheRunAndTheRenderReplaysItFrameForFrame) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  ScratchDir scratch;
  const std::filesystem::path runFile = scratch / "run.txt";
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const auto started = std::chrono::steady_clock::now();
  ChildProcess player =
      StartPlayer(x, {"--clock", "12:00:00", "--record", runFile.string(), "--screenshot-dir", scratch.Path().string()});
  ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches()) << player.Stderr();

  // Paused, nothing moves however long it lasts; the title says so, and a mark in the black
  // beside the picture, which goes with the pause.
  const auto markShown = [&](bool wanted) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (std::optional<Screenshot> shot = TakeScreenshot(x); shot && (shot->At(47, 22) == 0xAAAAAAu) == wanted) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  };
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  auto pausedAt = std::chrono::steady_clock::now();
  // The key reaches the player a moment after xdotool returns: look for the title until it shows.
  const auto pausedTitleShown = [&] {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (RunTool({"xdotool", "search", "--name", "paused"}, {x.DisplayEnv()}).status == 0) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(pausedTitleShown()) << "no paused title";
  EXPECT_TRUE(markShown(true)) << "no paused mark";
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  auto pausedFor = std::chrono::steady_clock::now() - pausedAt;
  EXPECT_TRUE(markShown(false)) << "the paused mark stayed";
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  pausedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  const std::optional<Geometry> window = WaitForWindow(x, [](const Geometry& g) { return g.width < kScreenWidth; });
  ASSERT_TRUE(window.has_value()) << "no window";

  // The screenshot: its 4:3 file is the window's picture, pixel for pixel.
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F5"}));
  ASSERT_TRUE(WaitForOutput(player, "(native)\n", seconds(10))) << player.Stderr();
  const std::string line = player.Stdout();
  const size_t at = line.find(" at "), colon = line.find(" s: "), shownEnd = line.find(" (as shown), ");
  ASSERT_TRUE(at != std::string::npos && colon != std::string::npos && shownEnd != std::string::npos) << line;
  const double shotSeconds = std::stod(line.substr(at + 4, colon - at - 4));
  const std::filesystem::path shownFile = line.substr(colon + 4, shownEnd - colon - 4);
  const std::filesystem::path nativeFile = line.substr(shownEnd + 13, line.find(" (native)") - shownEnd - 13);
  EXPECT_EQ(shownFile.parent_path(), scratch.Path());
  EXPECT_EQ(nativeFile.string(), shownFile.string().substr(0, shownFile.string().size() - 4) + "-native.png");
  const PngImage shown = ReadPng(shownFile);
  EXPECT_EQ(shown.width, window->width);
  EXPECT_EQ(shown.height, window->height);
  std::optional<Screenshot> screen = TakeScreenshot(x);
  ASSERT_TRUE(screen.has_value());
  const Screenshot inWindow = Crop(*screen, *window);
  int differ = 0;
  for (int y = 0; y < shown.height && shown.width == inWindow.width; ++y) {
    for (int x0 = 0; x0 < shown.width; ++x0) {
      const uint8_t* p = &shown.pixels[(size_t(y) * size_t(shown.width) + size_t(x0)) * 3];
      differ += inWindow.At(x0, y) != (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  EXPECT_EQ(differ, 0) << "pixels of the 4:3 screenshot differ from the window";

  std::this_thread::sleep_for(milliseconds(4000));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  pausedFor += std::chrono::steady_clock::now() - pausedAt;
  // One space: it ends the run after the ring effect's first pass.
  ASSERT_TRUE(Xdotool(x, {"key", "space"}));
  const auto spaceAt = std::chrono::steady_clock::now();
  const std::optional<int> status = player.Wait(kRunEnds);
  ASSERT_TRUE(status.has_value()) << "the space did not end the run";
  EXPECT_EQ(*status, 0) << player.Stderr();

  // The run file holds the one space and nothing of the host keys.
  const std::string run = ReadBytes(runFile);
  const std::vector<std::string> keys = KeyLines(run);
  ASSERT_EQ(keys.size(), 1u) << run;
  ASSERT_EQ(keys[0].substr(keys[0].size() - 3), " 20") << run;
  const int64_t spaceNs = std::stoll(keys[0].substr(4));
  // The clock stood still while paused, and nothing was made up afterwards: the run's clock
  // never runs ahead of real time, so the space's moment is short of the real time since the
  // player started by the pauses' length (over 4 s). The 2 s allowed are for the pauses'
  // length as measured here: each went to the player a moment after xdotool returned.
  const auto ns = [](auto d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
  EXPECT_LT(spaceNs, ns(spaceAt - started) - ns(pausedFor) + 2'000'000'000) << run;

  // The render's replay: the timeline of a run with only that key, and the frame the screenshot shows.
  const ProcessResult replay = RunRender({"--replay", runFile.string(), "--timeline", "--native", (scratch / "frames/").string(), "--quiet"});
  ASSERT_EQ(replay.status, 0) << replay.err;
  char moment[32];
  std::snprintf(moment, sizeof moment, "%lld.%09lld", static_cast<long long>(spaceNs / 1'000'000'000),
                static_cast<long long>(spaceNs % 1'000'000'000));
  const ProcessResult keyed = RunRender({"--clock", "12:00:00", "--key", moment, "--timeline"});
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  EXPECT_EQ(replay.out, keyed.out);
  char frameName[32];
  std::snprintf(frameName, sizeof frameName, "frame-%06lld.png", static_cast<long long>(std::llround(shotSeconds * 70)) + 1);
  const PngImage native = ReadPng(nativeFile), rendered = ReadPng(scratch / "frames" / frameName);
  EXPECT_EQ(native.width, rendered.width);
  EXPECT_EQ(native.height, rendered.height);
  EXPECT_TRUE(native.pixels == rendered.pixels) << frameName;
  EXPECT_TRUE(native.palette == rendered.palette) << frameName;
  EXPECT_TRUE(native.hasPhys && native.physX == 6 && native.physY == 5);
}

TEST(PlayerWindow, WindowDisplayAndReplayOptionsDoWhatTheySay) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  {
    // A 4:3 window in the middle of the screen from the start.
    ChildProcess player = StartPlayer(x, {"--window", "--display", "0"});
    const std::optional<Geometry> window = WaitForWindow(x, [](const Geometry& g) { return g.width > 0; });
    ASSERT_TRUE(window.has_value()) << player.Stderr();
    EXPECT_LT(window->width, kScreenWidth);
    EXPECT_EQ(window->width * 3, window->height * 4);
    EXPECT_EQ(window->x, (kScreenWidth - window->width) / 2);
    // The window exists (and has its size) a moment before it is mapped and takes keys; the
    // first picture in it says it does. Then one Ctrl+Q must end the run, with status 0.
    std::optional<Comparison> inWindow;
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    while (!(inWindow && inWindow->Matches()) && std::chrono::steady_clock::now() < deadline && player.Running()) {
      if (std::optional<Screenshot> shot = TakeScreenshot(x)) inWindow = Compare(Crop(*shot, *window), notice);
      if (!inWindow || !inWindow->Matches()) std::this_thread::sleep_for(milliseconds(150));
    }
    ASSERT_TRUE(inWindow && inWindow->Matches()) << "no picture in the window; " << player.Stderr();
    ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
    EXPECT_EQ(player.Wait(kQuitEnds), 0) << player.Stderr();
    EXPECT_EQ(player.Stderr(), "");
  }
  {
    ChildProcess player = StartPlayer(x, {"--display", "1"});
    EXPECT_EQ(player.Wait(seconds(20)), 2);
    EXPECT_EQ(player.Stderr(), "gnarfelwump: --display 1: there is only one monitor, 0 (see --help)\n");
  }
  {
    // A replayed run the user ended ends by itself after its last frame.
    ScratchDir scratch;
    std::ofstream(scratch / "run.txt") << "gnarfelwump-run 1\nclock 12:00:00.00\nquit 2500000000\n";
    const auto started = std::chrono::steady_clock::now();
    ChildProcess player = StartPlayer(x, {"--replay", (scratch / "run.txt").string()});
    EXPECT_EQ(player.Wait(seconds(20)), 0) << player.Stderr();
    EXPECT_GT(std::chrono::steady_clock::now() - started, milliseconds(2500));
    EXPECT_EQ(player.Stderr(), "");
  }
}

}  // namespace
}  // namespace gw::test
