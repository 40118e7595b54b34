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
#include <memory>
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
#include "frontends/host/Overlay.h"
#include "frontends/host/TimelineBar.h"
#include "frontends/sdl/KeyTranslator.h"
#include "frontends/sdl/SdlDisplay.h"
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

// The texts the window shows over the picture: a slot and its lines each.
using Texts = std::vector<std::pair<Overlay::Slot, std::vector<std::string>>>;
const Texts kNoTexts;

// The boxes the window draws for `texts` over a picture at `l`.
std::vector<OverlayBox> BoxesFor(const Texts& texts, const PictureLayout& l) {
  Overlay overlay;
  for (const auto& [slot, lines] : texts) overlay.Show(slot, lines);
  return overlay.Boxes({l.x, l.y, l.width, l.height});
}

// What the window shows at output (x, y) for a picture colour there: the colour with the boxes
// that cover the point blended over it.
uint32_t WithTexts(uint32_t colour, const std::vector<OverlayBox>& boxes, int x, int y) {
  for (const OverlayBox& b : boxes) {
    if (x >= b.area.x && x < b.area.x + b.area.width && y >= b.area.y && y < b.area.y + b.area.height) {
      colour = BlendPixel(b.argb[size_t(y - b.area.y) * size_t(b.area.width) + size_t(x - b.area.x)], colour);
    }
  }
  return colour & 0xFFFFFFu;
}

PictureLayout LayoutIn(const OwnedFrame& frame, int width, int height, bool wholePixels) {
  return wholePixels ? PictureLayout::Whole(frame.width, frame.height, width, height, kCpuLargestRepeat)
                     : PictureLayout::For(frame.width, frame.height, width, height, kCpuLargestRepeat);
}

// Compares the screenshot with the frame at the centre of every frame pixel, with `texts` drawn
// over it, and the black around the 4:3 picture with black. With every pixel repeated at least
// twice before the linear step, the screen pixel nearest a frame pixel's centre takes that
// pixel's colour unblended.
Comparison Compare(const Screenshot& shot, const OwnedFrame& frame, const Texts& texts = kNoTexts,
                   bool wholePixels = false) {
  Comparison c;
  const PictureLayout l = LayoutIn(frame, shot.width, shot.height, wholePixels);
  EXPECT_GE(std::min(l.scaleX, l.scaleY), 2);
  const std::vector<OverlayBox> boxes = BoxesFor(texts, l);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t a = frame.At(x, y);
      const int sx = l.x + int((2 * int64_t(x) + 1) * l.width / (2 * frame.width));
      const int sy = l.y + int((2 * int64_t(y) + 1) * l.height / (2 * frame.height));
      const uint32_t wanted = WithTexts(Rgb(frame, a), boxes, sx, sy);
      ++c.checked;
      if (shot.At(sx, sy) != wanted) {
        if (c.wrong++ == 0) {
          std::ostringstream s;
          s << "frame pixel (" << x << "," << y << ") at screen (" << sx << "," << sy << "): 0x" << std::hex
            << shot.At(sx, sy) << ", not 0x" << wanted;
          c.firstWrong = s.str();
        }
      } else if (a == 9) {
        ++c.colourNineByRow[y / 8];
      }
    }
  }
  // The outer and inner columns and rows of each black side there is.
  std::vector<int> columns, rows;
  if (l.x > 0) columns.insert(columns.end(), {0, l.x - 1});
  if (l.x + l.width < shot.width) columns.insert(columns.end(), {l.x + l.width, shot.width - 1});
  if (l.y > 0) rows.insert(rows.end(), {0, l.y - 1});
  if (l.y + l.height < shot.height) rows.insert(rows.end(), {l.y + l.height, shot.height - 1});
  for (int y = 0; y < shot.height; y += 7) {
    for (int x : columns) {
      ++c.checked;
      if (shot.At(x, y) != 0 && c.wrong++ == 0) c.firstWrong = "the border is not black at x " + std::to_string(x);
    }
  }
  for (int x = 0; x < shot.width; x += 7) {
    for (int y : rows) {
      ++c.checked;
      if (shot.At(x, y) != 0 && c.wrong++ == 0) c.firstWrong = "the border is not black at y " + std::to_string(y);
    }
  }
  return c;
}

// The same, where the hint of the first seconds may still show as well: the screen must be one
// or the other whole.
Comparison CompareEitherWay(const Screenshot& shot, const OwnedFrame& frame, const Texts& texts = kNoTexts,
                            bool wholePixels = false) {
  const Comparison without = Compare(shot, frame, texts, wholePixels);
  if (without.Matches()) return without;
  Texts withHint = texts;
  withHint.push_back({Overlay::Slot::Hint, {SdlDisplay::kHintText}});
  const Comparison with = Compare(shot, frame, withHint, wholePixels);
  return with.Matches() ? with : without;
}

// Takes screenshots until one matches the frame, or the time is up; the last comparison.
Comparison WaitForPicture(const XvfbServer& x, const OwnedFrame& frame, ChildProcess& player, seconds timeout,
                          const Texts& texts = kNoTexts) {
  Comparison last;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline && player.Running()) {
    if (std::optional<Screenshot> shot = TakeScreenshot(x)) {
      last = CompareEitherWay(*shot, frame, texts);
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
  int inParentY = 0;  // below the top of a window manager's frame, by its title bar
  friend bool operator==(const Geometry& a, const Geometry& b) {
    return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y;
  }
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// The player window's size and place, as the X server has them.
std::optional<Geometry> PlayerWindow(const XvfbServer& x) {
  const ProcessResult tree = RunTool({"xwininfo", "-display", x.Display(), "-root", "-tree"});
  std::istringstream lines(tree.out);
  for (std::string line; std::getline(lines, line);) {
    // "Gnarfelwump", or "Gnarfelwump (paused: ...)" while paused.
    const size_t name = line.find("\"Gnarfelwump");
    if (name == std::string::npos || line.find("\":", name) == std::string::npos) continue;
    // ...: ("gnarfelwump" "gnarfelwump")  640x480+1+20  +320+160: the place in its parent (a
    // window manager's frame), then on the screen.
    const size_t close = line.find(')', line.find("\":", name));
    Geometry g;
    if (close != std::string::npos &&
        std::sscanf(line.c_str() + close + 1, " %dx%d+%*d+%d +%d+%d", &g.width, &g.height, &g.inParentY, &g.x, &g.y) == 5) {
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
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  const std::optional<Geometry> window = WaitForWindow(x, [](const Geometry& g) { return g.width < kScreenWidth; });
  ASSERT_TRUE(window.has_value()) << "no window";
  EXPECT_EQ(window->width * 3, window->height * 4);
  EXPECT_EQ(window->x, (kScreenWidth - window->width) / 2);
  EXPECT_EQ(window->y, (kScreenHeight - window->height) / 2);
  // The notice fills the window, the paused label over it.
  const Texts paused{{Overlay::Slot::Paused, {SdlDisplay::kPausedText}}};
  std::optional<Comparison> inWindow;
  for (int attempt = 0; attempt < 20 && !(inWindow && inWindow->Matches()); ++attempt) {
    if (std::optional<Screenshot> shot = TakeScreenshot(x)) {
      inWindow = CompareEitherWay(Crop(*shot, *window), notice, paused);
    }
  }
  ASSERT_TRUE(inWindow.has_value());
  EXPECT_TRUE(inWindow->Matches()) << inWindow->wrong << " points differ; first: " << inWindow->firstWrong;
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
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
      {{"extra"}, 2, "", "gnarfelwump: unexpected argument 'extra' (see --help)"},
      {{"--win"}, 2, "", "gnarfelwump: unknown option --win; did you mean --window? (see --help)"},
      {{"--fulscreen"}, 2, "", "gnarfelwump: unknown option --fulscreen; did you mean --fullscreen? (see --help)"},
      {{"--scale-factor=2"}, 2, "", "gnarfelwump: unknown option --scale-factor=2; did you mean --scale? (see --help)"},
      // --record and --replay are both as close.
      {{"--re", "run.txt"}, 2, "", "gnarfelwump: unknown option --re (see --help)"},
      {{"--clock"}, 2, "", "gnarfelwump: --clock wants a value (HH:MM:SS[.cc]) (see --help)"},
      {{"--scale", "0"}, 2, "", "gnarfelwump: --scale wants a whole number from 1 to 16, not '0' (see --help)"},
      {{"--scale", "2x"}, 2, "", "gnarfelwump: --scale wants a whole number from 1 to 16, not '2x' (see --help)"},
      {{"--window-size", "640x10"}, 2, "",
       "gnarfelwump: --window-size wants WxH, two whole numbers from 16 to 16384, not '640x10' (see --help)"},
      {{"--scale", "2", "--window-size", "640x480"}, 2, "",
       "gnarfelwump: --scale and --window-size cannot both be given (see --help)"},
      {{"--loop"}, 2, "",
       "gnarfelwump: --loop plays keyboard runs, and keys would come from standard input (add --keyboard) (see --help)"},
      {{"--loop", "--keyboard", "--record", "a.run"}, 2, "",
       "gnarfelwump: --record keeps one run, and --loop plays many (see --help)"},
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
    ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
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

  // Paused, nothing moves however long it lasts; the title says so, and a label over the
  // picture, which goes with the pause.
  const Texts paused{{Overlay::Slot::Paused, {SdlDisplay::kPausedText}}};
  const auto markShown = [&](bool wanted) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (std::optional<Screenshot> shot = TakeScreenshot(x);
          shot && CompareEitherWay(*shot, notice, wanted ? paused : kNoTexts).Matches()) {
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

  // The screenshot: its 4:3 file is the window's picture, pixel for pixel, without the label
  // the window shows over it.
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F5"}));
  ASSERT_TRUE(WaitForOutput(player, "(native)\n", seconds(10))) << player.Stderr();
  const std::string line = player.Stdout();
  // "... at SECONDS s, frame:N: SHOWN (as shown), NATIVE (native)"
  const size_t at = line.find(" at "), named = line.find(" s, frame:"), shownEnd = line.find(" (as shown), ");
  ASSERT_TRUE(at != std::string::npos && named != std::string::npos && shownEnd != std::string::npos) << line;
  const size_t colon = line.find(": ", named);
  const double shotSeconds = std::stod(line.substr(at + 4, named - at - 4));
  const std::filesystem::path shownFile = line.substr(colon + 2, shownEnd - colon - 2);
  const std::filesystem::path nativeFile = line.substr(shownEnd + 13, line.find(" (native)") - shownEnd - 13);
  EXPECT_EQ(shownFile.parent_path(), scratch.Path());
  EXPECT_EQ(nativeFile.string(), shownFile.string().substr(0, shownFile.string().size() - 4) + "-native.png");
  const PngImage shown = ReadPng(shownFile);
  EXPECT_EQ(shown.width, window->width);
  EXPECT_EQ(shown.height, window->height);
  std::optional<Screenshot> screen = TakeScreenshot(x);
  ASSERT_TRUE(screen.has_value());
  const Screenshot inWindow = Crop(*screen, *window);
  const PictureLayout whole = LayoutIn(notice, shown.width, shown.height, false);
  ASSERT_EQ(whole.width, shown.width);
  // The picture as the window scales it: what the file must hold.
  std::vector<uint32_t> colours(256), scaled(size_t(shown.width) * size_t(shown.height));
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = 0xFF000000u | Rgb(notice, uint8_t(i));
  FramebufferScaler().Scale(notice.pixels.data(), notice.width, notice.height, colours.data(), whole.scaleX,
                            whole.scaleY, shown.width, shown.height, scaled.data(), shown.width);
  const auto differing = [&](const Texts& texts) {
    const std::vector<OverlayBox> boxes = BoxesFor(texts, whole);
    int differ = 0, notPicture = 0;
    for (int y = 0; y < shown.height && shown.width == inWindow.width; ++y) {
      for (int x0 = 0; x0 < shown.width; ++x0) {
        const uint8_t* p = &shown.pixels[(size_t(y) * size_t(shown.width) + size_t(x0)) * 3];
        const uint32_t file = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        notPicture += file != (scaled[size_t(y) * size_t(shown.width) + size_t(x0)] & 0xFFFFFFu);
        differ += inWindow.At(x0, y) != WithTexts(file, boxes, x0, y);
      }
    }
    EXPECT_EQ(notPicture, 0) << "the 4:3 screenshot is not the picture alone";
    return differ;
  };
  Texts pausedAtStart = paused;
  pausedAtStart.push_back({Overlay::Slot::Hint, {SdlDisplay::kHintText}});
  EXPECT_EQ(std::min(differing(paused), differing(pausedAtStart)), 0)
      << "the window is not the 4:3 screenshot with the paused label over it";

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
      if (std::optional<Screenshot> shot = TakeScreenshot(x)) inWindow = CompareEitherWay(Crop(*shot, *window), notice);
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

// Whether the window manager lists a window of this title among the windows it manages.
bool Managed(const XvfbServer& x, const std::string& title) {
  const ProcessResult list = RunTool({"wmctrl", "-l"}, {x.DisplayEnv()});
  return list.status == 0 && list.out.find(title) != std::string::npos;
}

// A window manager on the server, as a desktop has one: openbox, up once it manages a window
// mapped after it started. Answering wmctrl is not enough: while openbox is still starting (slow
// when its files are not yet in the page cache, as on a new machine) it can lose a window's map
// request, and the window then never appears. So a probe window is mapped, a new one each time
// one is lost, until openbox frames one; the probe is gone again before the player starts.
std::unique_ptr<ChildProcess> StartWindowManager(const XvfbServer& x) {
  auto wm = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"}, std::vector<std::string>{x.DisplayEnv()});
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < deadline && wm->Running() &&
         RunTool({"wmctrl", "-m"}, {x.DisplayEnv()}).status != 0) {
    std::this_thread::sleep_for(milliseconds(100));
  }
  for (int tries = 1; std::chrono::steady_clock::now() < deadline && wm->Running(); ++tries) {
    const std::string title = "window-manager-probe-" + std::to_string(tries);
    std::optional<ChildProcess> probe(std::in_place, std::vector<std::string>{"xlogo", "-title", title},
                                      std::vector<std::string>{x.DisplayEnv()});
    const auto given = std::chrono::steady_clock::now() + seconds(5);
    while (std::chrono::steady_clock::now() < given && !Managed(x, title)) std::this_thread::sleep_for(milliseconds(100));
    const bool managed = Managed(x, title);
    probe.reset();
    if (!managed) continue;
    while (std::chrono::steady_clock::now() < deadline && Managed(x, title)) std::this_thread::sleep_for(milliseconds(50));
    return Managed(x, title) ? nullptr : std::move(wm);
  }
  return nullptr;
}

#define NEEDS_WINDOW_MANAGER()                                                                        \
  do {                                                                                                \
    NEEDS_XVFB();                                                                                     \
    for (const char* tool : {"openbox", "wmctrl", "xdotool", "xlogo"}) {                              \
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";                                 \
    }                                                                                                 \
  } while (0)

// Waits until the window's inside shows the frame (texts over it as `texts` says) in a window
// that `wanted` accepts; the window's last geometry, or nothing.
template <typename Wanted>
std::optional<Geometry> WaitForPictureInWindow(const XvfbServer& x, const OwnedFrame& frame, const Texts& texts,
                                               Wanted wanted, Comparison& last, bool wholePixels = false) {
  // Generous, for a loaded machine and the sanitized build.
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  std::optional<Geometry> g;
  while (std::chrono::steady_clock::now() < deadline) {
    g = PlayerWindow(x);
    if (g && wanted(*g)) {
      if (std::optional<Screenshot> shot = TakeScreenshot(x)) {
        last = CompareEitherWay(Crop(*shot, *g), frame, texts, wholePixels);
        // The same geometry after the screenshot: the picture is of that window.
        if (last.Matches() && PlayerWindow(x) == g) return g;
      }
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  return std::nullopt;
}

bool OnScreen(const Geometry& g) {
  return g.x >= 0 && g.y >= 0 && g.x + g.width <= kScreenWidth && g.y + g.height <= kScreenHeight;
}

TEST(PlayerUnderAWindowManager, EveryShapeShowsTheWholePictureAndFullScreenGivesTheWindowBack) {
  NEEDS_WINDOW_MANAGER();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const std::unique_ptr<ChildProcess> wm = StartWindowManager(x);
  ASSERT_TRUE(wm) << "openbox did not start";
  ChildProcess player = StartPlayer(x, {"--window"});
  Comparison c;
  // Once the window manager has framed the window, where it places it.
  const auto framed = [](const Geometry& g) { return g.inParentY > 0; };
  const std::optional<Geometry> first = WaitForPictureInWindow(x, notice, kNoTexts, framed, c);
  ASSERT_TRUE(first.has_value()) << c.wrong << " points differ; first: " << c.firstWrong << "; " << player.Stderr();
  EXPECT_EQ(first->width, 640);
  EXPECT_EQ(first->height, 480);
  EXPECT_NEAR(first->x, (kScreenWidth - 640) / 2, 2);  // openbox's border may count
  // Paused on the notice: the label on the picture in every shape that follows.
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+p"}));
  const Texts paused{{Overlay::Slot::Paused, {SdlDisplay::kPausedText}}};
  ASSERT_TRUE(WaitForPictureInWindow(x, notice, paused, framed, c)) << c.firstWrong;
  EXPECT_EQ(RunTool({"xdotool", "search", "--name", "paused"}, {x.DisplayEnv()}).status, 0) << "no paused title";

  // Maximised: the whole picture, 4:3 and centred, in whatever the window manager gives.
  ASSERT_EQ(RunTool({"wmctrl", "-r", "Gnarfelwump", "-b", "add,maximized_vert,maximized_horz"}, {x.DisplayEnv()}).status, 0);
  const std::optional<Geometry> maximised =
      WaitForPictureInWindow(x, notice, paused, [](const Geometry& g) { return g.width == kScreenWidth; }, c);
  ASSERT_TRUE(maximised.has_value()) << c.firstWrong;
  EXPECT_TRUE(OnScreen(*maximised)) << *maximised;
  EXPECT_LT(maximised->height, kScreenHeight);  // the title bar is above it
  // Full screen and back: maximised again, title bar in sight.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  ASSERT_TRUE(WaitForPictureInWindow(x, notice, paused, [](const Geometry& g) {
    return g == Geometry{kScreenWidth, kScreenHeight, 0, 0};
  }, c)) << c.firstWrong;
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  EXPECT_TRUE(WaitForPictureInWindow(x, notice, paused, [&](const Geometry& g) { return g == *maximised; }, c))
      << PlayerWindow(x).value_or(Geometry{});
  // Restored: the window it was before.
  ASSERT_EQ(RunTool({"wmctrl", "-r", "Gnarfelwump", "-b", "remove,maximized_vert,maximized_horz"}, {x.DisplayEnv()}).status, 0);
  EXPECT_TRUE(WaitForPictureInWindow(x, notice, paused, [&](const Geometry& g) { return g == *first; }, c))
      << PlayerWindow(x).value_or(Geometry{});

  // Odd sizes, wide and tall: the size asked for, the picture whole inside it (at least twice
  // the notice's size, so that the centre of each of its pixels shows unblended).
  const ProcessResult id = RunTool({"xdotool", "search", "--name", "Gnarfelwump"}, {x.DisplayEnv()});
  ASSERT_EQ(id.status, 0);
  const std::string window = id.out.substr(0, id.out.find('\n'));
  for (const auto& [w, h] : {std::pair{777, 555}, {659, 777}, {1111, 533}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    ASSERT_EQ(RunTool({"xdotool", "windowsize", window, std::to_string(w), std::to_string(h)}, {x.DisplayEnv()}).status, 0);
    const std::optional<Geometry> g = WaitForPictureInWindow(
        x, notice, paused, [w = w, h = h](const Geometry& g) { return g.width == w && g.height == h; }, c);
    EXPECT_TRUE(g.has_value()) << c.wrong << " points differ; first: " << c.firstWrong << "; window "
                               << PlayerWindow(x).value_or(Geometry{});
  }
  // Full screen and back from a window the user moved: the same size at the same place.
  ASSERT_EQ(RunTool({"xdotool", "windowmove", window, "100", "150"}, {x.DisplayEnv()}).status, 0);
  const std::optional<Geometry> moved =
      WaitForWindow(x, [](const Geometry& g) { return g.width == 1111 && g.x > 90 && g.x < 110; });
  ASSERT_TRUE(moved.has_value()) << PlayerWindow(x).value_or(Geometry{});
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  ASSERT_TRUE(WaitForWindow(x, [](const Geometry& g) { return g.width == kScreenWidth && g.y == 0; }));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Return"}));
  EXPECT_TRUE(WaitForPictureInWindow(x, notice, paused, [&](const Geometry& g) { return g == *moved; }, c))
      << PlayerWindow(x).value_or(Geometry{});

  // Whole scales: from 1111x533 the next is 3x (960x720), the largest under a title bar on
  // 800 rows, so 1x comes after it; and back.
  for (const auto& [key, w] : {std::pair{"alt+equal", 960}, {"alt+equal", 320}, {"alt+equal", 640}, {"alt+minus", 320},
                               {"alt+minus", 960}}) {
    SCOPED_TRACE(testing::Message() << key << " to " << w);
    ASSERT_TRUE(Xdotool(x, {"key", key}));
    // The window manager may move the window once more after its size is right.
    const auto sized = [w = w](const Geometry& g) { return g.width == w && g.height == w * 3 / 4; };
    const std::optional<Geometry> g =
        w > 320 ? WaitForPictureInWindow(x, notice, paused, sized, c) : WaitForWindow(x, sized);
    ASSERT_TRUE(g.has_value()) << c.firstWrong << "; window " << PlayerWindow(x).value_or(Geometry{});
    EXPECT_TRUE(OnScreen(*g)) << *g;
  }

  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  EXPECT_EQ(player.Wait(seconds(10)), 0);
  EXPECT_EQ(player.Stderr(), "");
}

TEST(PlayerUnderAWindowManager, TheKeyListAndThePausedLabelAreOnTheWindowOnlyNeverInTheScreenshotOrTheRun) {
  NEEDS_WINDOW_MANAGER();
  const OwnedFrame notice = NoticeFrame();
  ScratchDir scratch;
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const std::unique_ptr<ChildProcess> wm = StartWindowManager(x);
  ASSERT_TRUE(wm) << "openbox did not start";
  const std::filesystem::path runFile = scratch / "run.txt";
  ChildProcess player = StartPlayer(x, {"--window-size", "777x555", "--keyboard", "--record", runFile.string(),
                                        "--screenshot-dir", scratch.Path().string()});
  Comparison c;
  const auto odd = [](const Geometry& g) { return g.width == 777 && g.height == 555 && g.inParentY > 0; };
  const std::optional<Geometry> window = WaitForPictureInWindow(x, notice, kNoTexts, odd, c);
  ASSERT_TRUE(window.has_value()) << c.firstWrong << "; " << player.Stderr();
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+p"}));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F1"}));
  const Texts texts{{Overlay::Slot::Paused, {SdlDisplay::kPausedText}}, {Overlay::Slot::Keys, KeyTranslator::HostKeyList()}};
  ASSERT_TRUE(WaitForPictureInWindow(x, notice, texts, odd, c)) << c.wrong << " points differ; " << c.firstWrong;

  // The screenshot is the picture alone, as the window scales it; the window shows it with the
  // label and the list over it, pixel for pixel.
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F5"}));
  ASSERT_TRUE(WaitForOutput(player, "(native)\n", seconds(10))) << player.Stderr();
  const std::string line = player.Stdout();
  // "... at SECONDS s, frame:N: SHOWN (as shown), ..."
  const size_t colon = line.find(": ", line.find(" s, frame:")), shownEnd = line.find(" (as shown), ");
  ASSERT_TRUE(colon != std::string::npos && shownEnd != std::string::npos) << line;
  const PngImage shown = ReadPng(line.substr(colon + 2, shownEnd - colon - 2));
  const PictureLayout l = LayoutIn(notice, window->width, window->height, false);
  ASSERT_EQ(shown.width, l.width);
  ASSERT_EQ(shown.height, l.height);
  std::vector<uint32_t> colours(256), scaled(size_t(l.width) * size_t(l.height));
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = 0xFF000000u | Rgb(notice, uint8_t(i));
  FramebufferScaler().Scale(notice.pixels.data(), notice.width, notice.height, colours.data(), l.scaleX, l.scaleY,
                            l.width, l.height, scaled.data(), l.width);
  std::optional<Screenshot> screen = TakeScreenshot(x);
  ASSERT_TRUE(screen.has_value());
  const Screenshot inWindow = Crop(*screen, *window);
  const std::vector<OverlayBox> boxes = BoxesFor(texts, l);
  int notPicture = 0, notWindow = 0, underTexts = 0;
  for (int y = 0; y < l.height; ++y) {
    for (int x0 = 0; x0 < l.width; ++x0) {
      const uint8_t* p = &shown.pixels[(size_t(y) * size_t(l.width) + size_t(x0)) * 3];
      const uint32_t file = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      notPicture += file != (scaled[size_t(y) * size_t(l.width) + size_t(x0)] & 0xFFFFFFu);
      const uint32_t onScreen = WithTexts(file, boxes, l.x + x0, l.y + y);
      notWindow += inWindow.At(l.x + x0, l.y + y) != onScreen;
      underTexts += onScreen != file;
    }
  }
  EXPECT_EQ(notPicture, 0) << "the 4:3 screenshot is not the picture alone";
  EXPECT_EQ(notWindow, 0) << "the window is not the screenshot with the texts over it";
  EXPECT_GT(underTexts, 1000) << "the texts hide nothing";

  // The list goes again with its key; no host key reached the run, nor the '=' and '-' that
  // Alt+= and Alt+- type.
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F1"}));
  ASSERT_TRUE(WaitForPictureInWindow(x, notice, {texts.front()}, odd, c)) << c.firstWrong;
  ASSERT_TRUE(Xdotool(x, {"key", "alt+equal"}));
  ASSERT_TRUE(WaitForWindow(x, [](const Geometry& g) { return g.width == 960; }));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+minus"}));
  ASSERT_TRUE(WaitForWindow(x, [](const Geometry& g) { return g.width == 640; }));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+p"}));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  EXPECT_EQ(player.Wait(seconds(10)), 0) << player.Stderr();
  EXPECT_EQ(KeyLines(ReadBytes(runFile)), std::vector<std::string>{}) << ReadBytes(runFile);
}

TEST(PlayerUnderAWindowManager, ScaleAndIntegerScaleGiveWholePixelsInAWindowOfWholeScale) {
  NEEDS_WINDOW_MANAGER();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const std::unique_ptr<ChildProcess> wm = StartWindowManager(x);
  ASSERT_TRUE(wm) << "openbox did not start";
  ChildProcess player = StartPlayer(x, {"--scale", "3", "--integer-scale"});
  Comparison c;
  const auto scale3 = [](const Geometry& g) { return g.width == 960 && g.height == 720 && g.inParentY > 0; };
  std::optional<Geometry> window = WaitForPictureInWindow(x, notice, kNoTexts, scale3, c, true);
  ASSERT_TRUE(window.has_value()) << c.wrong << " points differ; " << c.firstWrong << "; "
                                  << PlayerWindow(x).value_or(Geometry{}) << " " << player.Stderr();
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+p"}));
  const Texts paused{{Overlay::Slot::Paused, {SdlDisplay::kPausedText}}};
  ASSERT_TRUE(WaitForPictureInWindow(x, notice, paused, scale3, c, true)) << c.firstWrong;
  // Every pixel of the picture, not only the centres: 3x3 blocks of the notice's pixels,
  // 960x600 in the middle of the window; nothing blended.
  std::optional<Screenshot> screen = TakeScreenshot(x);
  ASSERT_TRUE(screen.has_value());
  const Screenshot inWindow = Crop(*screen, *window);
  const PictureLayout l = LayoutIn(notice, 960, 720, true);
  ASSERT_EQ((std::vector<int>{l.x, l.y, l.width, l.height, l.scaleX, l.scaleY}), (std::vector<int>{0, 60, 960, 600, 3, 3}));
  // The hint of the first seconds may still show.
  Texts pausedAtStart = paused;
  pausedAtStart.push_back({Overlay::Slot::Hint, {SdlDisplay::kHintText}});
  std::string first;
  const auto wrong = [&](const Texts& texts) {
    const std::vector<OverlayBox> boxes = BoxesFor(texts, l);
    int count = 0;
    for (int y = 0; y < l.height; ++y) {
      for (int x0 = 0; x0 < l.width; ++x0) {
        const uint32_t wanted = WithTexts(Rgb(notice, notice.At(x0 / 3, y / 3)), boxes, l.x + x0, l.y + y);
        if (inWindow.At(l.x + x0, l.y + y) != wanted && count++ == 0) {
          std::ostringstream at;
          at << "(" << x0 << "," << y << "): 0x" << std::hex << inWindow.At(l.x + x0, l.y + y) << ", not 0x" << wanted;
          first = at.str();
        }
      }
    }
    return count;
  };
  EXPECT_EQ(std::min(wrong(paused), wrong(pausedAtStart)), 0) << "first at " << first;
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  EXPECT_EQ(player.Wait(seconds(10)), 0) << player.Stderr();
}

TEST(PlayerWindow, LoopPlaysTheDemoAgainEachTimeItEndsUntilItIsQuit) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x, {"--loop", "--clock", "12:00:00"});
  ASSERT_TRUE(WaitForPicture(x, notice, player, seconds(20)).Matches()) << player.Stderr();
  // A key during the notice ends the run after the rings' first pass, about 27 s in.
  ASSERT_TRUE(Xdotool(x, {"key", "space"}));
  // The run goes past the notice; the notice again is a new run.
  const auto shows = [&](bool notices, seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && player.Running()) {
      if (std::optional<Screenshot> shot = TakeScreenshot(x); shot && CompareEitherWay(*shot, notice).Matches() == notices) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(250));
    }
    return false;
  };
  ASSERT_TRUE(shows(false, seconds(30))) << "the notice stayed; " << player.Stderr();
  EXPECT_TRUE(shows(true, seconds(90))) << "no second run; " << player.Stderr();
  EXPECT_TRUE(player.Running());
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  EXPECT_EQ(player.Wait(seconds(10)), 0);
  EXPECT_EQ(player.Stderr(), "");
}

TEST(PlayerWindow, TheTimelineShowsWhileTheMouseMovesStaysWhilePausedAndAClickOrADragOnItSeeks) {
  NEEDS_XVFB();
  const OwnedFrame notice = NoticeFrame();
  XvfbServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x, {"--window", "--clock", "12:00:00"});
  const std::optional<Geometry> window = WaitForWindow(x, [](const Geometry& g) { return g.width < kScreenWidth; });
  ASSERT_TRUE(window.has_value()) << "no window";
  // Into the notice, then paused.
  std::this_thread::sleep_for(milliseconds(2500));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  // The bar's first column, where the window lays the timeline out over the notice.
  Overlay overlay;
  overlay.Show(Overlay::Slot::Timeline, std::vector<std::string>(3, std::string(TimelineBar::kColumns, ' ')));
  const PictureLayout l = LayoutIn(notice, window->width, window->height, false);
  const Rect picture{l.x, l.y, l.width, l.height};
  const std::optional<std::pair<int, int>> first =
      overlay.MiddleOf(Overlay::Slot::Timeline, picture, {TimelineBar::kBarLine, 0});
  ASSERT_TRUE(first.has_value());
  const auto litAt = [&](std::pair<int, int> at) {
    const std::optional<Screenshot> screen = TakeScreenshot(x);
    return screen && screen->At(window->x + at.first, window->y + at.second) == 0xFFFFFF;
  };
  // The mouse moving over the picture brings it; paused, it stays. The played part of the bar
  // is lit (a full block), the notice under it is black there.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(litAt(*first)) << "a timeline came with the pause alone";
  for (const int step : {0, 10, 20}) {
    ASSERT_TRUE(Xdotool(x, {"mousemove", std::to_string(window->x + window->width / 3 + step),
                            std::to_string(window->y + window->height / 3)}));
  }
  const auto deadline = std::chrono::steady_clock::now() + seconds(10);
  while (!litAt(*first) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(100));
  EXPECT_TRUE(litAt(*first)) << "no timeline after the mouse moved";
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_TRUE(litAt(*first)) << "the timeline went while paused";
  // A click on its first column: the start, still paused.
  ASSERT_TRUE(
      Xdotool(x, {"mousemove", std::to_string(window->x + first->first), std::to_string(window->y + first->second)}));
  ASSERT_TRUE(Xdotool(x, {"click", "1"}));
  const auto titleSays = [&](const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (RunTool({"xdotool", "search", "--name", text}, {x.DisplayEnv()}).status == 0) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(titleSays("^Gnarfelwump: notice 0.000000 s, frame:0 \\(paused")) << player.Stderr();
  // A drag shows the frame under the pointer while the button is held: the bar's middle, a moment
  // of the notice played so far, then its first column again; the drop leaves the run paused.
  const std::optional<std::pair<int, int>> middle =
      overlay.MiddleOf(Overlay::Slot::Timeline, picture, {TimelineBar::kBarLine, TimelineBar::kColumns / 2});
  ASSERT_TRUE(middle.has_value());
  ASSERT_TRUE(Xdotool(x, {"mousedown", "1"}));
  for (const int step : {-20, -10, 0}) {
    ASSERT_TRUE(Xdotool(x, {"mousemove", std::to_string(window->x + middle->first + step),
                            std::to_string(window->y + middle->second)}));
  }
  EXPECT_TRUE(titleSays("^Gnarfelwump: notice [0-9.]+ s, frame:[1-9][0-9]+ \\(")) << "no frame under the drag";
  ASSERT_TRUE(
      Xdotool(x, {"mousemove", std::to_string(window->x + first->first), std::to_string(window->y + first->second)}));
  EXPECT_TRUE(titleSays("^Gnarfelwump: notice 0.000000 s, frame:0 \\(")) << "the drag did not come back";
  ASSERT_TRUE(Xdotool(x, {"mouseup", "1"}));
  EXPECT_TRUE(titleSays("^Gnarfelwump: notice 0.000000 s, frame:0 \\(paused")) << player.Stderr();
  // Playing with the mouse away from the picture, it goes within a few seconds.
  ASSERT_TRUE(Xdotool(x, {"mousemove", "0", "0"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  std::this_thread::sleep_for(milliseconds(2600));
  EXPECT_FALSE(litAt(*first)) << "the timeline stayed";
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  const std::optional<int> status = player.Wait(seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << player.Stderr();
}

}  // namespace
}  // namespace gw::test
