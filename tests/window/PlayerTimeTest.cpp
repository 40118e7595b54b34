// SPDX-License-Identifier: GPL-2.0-or-later
// The player's time keys in a real window: every picture after a seek, a step or a change of
// speed is the render's frame of the run the player recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "apps/render/RenderTestSupport.h"

namespace gw::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Shot {
  int64_t frame = 0;  // the index of the frame on screen
  std::filesystem::path native;
};

// Ctrl+F5, and the frame the screenshot says it holds.
Shot TakeShot(const XvfbServer& x, ChildProcess& player, int& taken) {
  ++taken;
  EXPECT_TRUE(Xdotool(x, {"key", "ctrl+F5"}));
  const auto deadline = std::chrono::steady_clock::now() + seconds(20);
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < deadline) {
    lines.clear();
    std::istringstream out(player.Stdout());
    for (std::string line; std::getline(out, line);) {
      if (line.find(" (native)") != std::string::npos) lines.push_back(line);
    }
    if (int(lines.size()) >= taken) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  if (int(lines.size()) < taken) {
    ADD_FAILURE() << "no screenshot " << taken << ": " << player.Stderr();
    return {};
  }
  const std::string& line = lines[size_t(taken - 1)];
  const size_t named = line.find(", frame:"), shown = line.find(" (as shown), ");
  Shot shot;
  shot.frame = std::stoll(line.substr(named + 8));
  shot.native = line.substr(shown + 13, line.find(" (native)") - shown - 13);
  return shot;
}

bool TitleSays(const XvfbServer& x, const std::string& text, seconds within = seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (RunTool({"xdotool", "search", "--name", text}, {x.DisplayEnv()}).status == 0) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

TEST(PlayerWindow, SeeksStepsAndSpeedsShowTheRendersFramesOfTheRunItRecorded) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir scratch;
  const std::filesystem::path runFile = scratch / "run.txt";
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x, {"--window", "--clock", "12:00:00", "--record", runFile.string(),
                                        "--screenshot-dir", scratch.Path().string()});
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump$")) << player.Stderr();
  std::vector<Shot> shots;
  int taken = 0;

  // A key, then back to the start: the key is no longer the run's.
  ASSERT_TRUE(Xdotool(x, {"key", "y"}));
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Home"}));
  shots.push_back(TakeShot(x, player, taken));
  // Two scenes on: the title.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Next"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Next"}));
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump: title ")) << player.Stderr();
  shots.push_back(TakeShot(x, player, taken));

  // Paused: two frames back, one on, then 5 s back, still paused.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+comma"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+comma"}));
  const Shot back = TakeShot(x, player, taken);
  ASSERT_TRUE(Xdotool(x, {"key", "alt+period"}));
  const Shot on = TakeShot(x, player, taken);
  EXPECT_EQ(on.frame, back.frame + 1);
  // The title names the frame a step brings, and what paused the run.
  EXPECT_TRUE(TitleSays(x, " s, frame:" + std::to_string(on.frame) + " \\(paused by a frame step")) << on.frame;
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Left"}));
  const Shot earlier = TakeShot(x, player, taken);
  // 5 s is 350 frames.
  EXPECT_EQ(earlier.frame, on.frame - 350);
  EXPECT_TRUE(TitleSays(x, "paused")) << "the pause did not last through the seek";
  shots.insert(shots.end(), {back, on, earlier});

  // On at half speed; a key after the rewind belongs to the run.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Down"}));
  EXPECT_TRUE(TitleSays(x, ", 1/2x$"));
  shots.push_back(TakeShot(x, player, taken));
  ASSERT_TRUE(Xdotool(x, {"key", "x"}));
  shots.push_back(TakeShot(x, player, taken));
  // Scene by scene to the rings, whose first pass then ends the run.
  for (int scene = 0; scene < 8 && player.Running(); ++scene) {
    ASSERT_TRUE(Xdotool(x, {"key", "alt+Next"}));
    std::this_thread::sleep_for(milliseconds(1500));
  }
  const std::optional<int> status = player.Wait(seconds(60));
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(*status, 0) << player.Stderr();

  // The run file holds the run finally played: only the key typed after going back.
  const std::string run = ReadBytes(runFile);
  std::vector<std::string> keys;
  std::istringstream lines(run);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("key ", 0) == 0) keys.push_back(line);
  }
  ASSERT_EQ(keys.size(), 1u) << run;
  EXPECT_EQ(keys[0].substr(keys[0].size() - 3), " 78") << run;
  EXPECT_NE(run.find("\nend "), std::string::npos) << run;

  const ProcessResult render =
      RunRender({"--replay", runFile.string(), "--native", (scratch / "frames/").string(), "--quiet"});
  ASSERT_EQ(render.status, 0) << render.err;
  for (const Shot& shot : shots) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(shot.frame + 1));
    SCOPED_TRACE(name);
    const PngImage native = ReadPng(shot.native), rendered = ReadPng(scratch / "frames" / name);
    EXPECT_EQ(native.width, rendered.width);
    EXPECT_EQ(native.height, rendered.height);
    EXPECT_TRUE(native.pixels == rendered.pixels);
    EXPECT_TRUE(native.palette == rendered.palette);
  }
  // The pictures compared are not all one: the start, the title and the loading screen.
  EXPECT_FALSE(ReadPng(shots[0].native).pixels == ReadPng(shots[1].native).pixels);
}

// The screenshot's native picture is the render's frame of the same run.
void ExpectRendersFrame(const ScratchDir& scratch, const Shot& shot, const std::string& clock) {
  const std::filesystem::path rendered = scratch / ("at-" + std::to_string(shot.frame) + ".png");
  const ProcessResult render =
      RunRender({"--clock", clock, "--native", "--at", "frame:" + std::to_string(shot.frame), rendered.string()});
  ASSERT_EQ(render.status, 0) << render.err;
  const PngImage native = ReadPng(shot.native), expected = ReadPng(rendered);
  EXPECT_EQ(native.width, expected.width);
  EXPECT_TRUE(native.pixels == expected.pixels) << "frame:" << shot.frame;
  EXPECT_TRUE(native.palette == expected.palette) << "frame:" << shot.frame;
}

TEST(PlayerWindow, PlayingBackwardsShowsTheRendersFramesStandsStillAtTheStartAndQuitsWhereItIs) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir scratch;
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const std::filesystem::path runFile = scratch / "run.txt";
  ChildProcess player = StartPlayer(x, {"--window", "--clock", "12:00:00", "--from", "ring", "--record",
                                        runFile.string(), "--screenshot-dir", scratch.Path().string()});
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump")) << player.Stderr();
  std::this_thread::sleep_for(milliseconds(1500));
  int taken = 0;
  const Shot before = TakeShot(x, player, taken);
  // Backwards at -1x, then -2x, then the pause: the run stands at the frame shown.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+BackSpace"}));
  ASSERT_TRUE(TitleSays(x, ", -1x$")) << player.Stderr();
  std::this_thread::sleep_for(milliseconds(700));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Up"}));
  ASSERT_TRUE(TitleSays(x, ", -2x$")) << player.Stderr();
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+p"}));
  ASSERT_TRUE(TitleSays(x, "[0-9] \\(paused: ")) << player.Stderr();
  const Shot back = TakeShot(x, player, taken);
  EXPECT_LT(back.frame, before.frame - 35) << "it did not go back";
  ExpectRendersFrame(scratch, back, "12:00:00");

  // From the pause it plays backwards again, at -4x to the start, and stands still there.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+BackSpace"}));
  ASSERT_TRUE(TitleSays(x, ", -1x$")) << player.Stderr();
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Up"}));
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Up"}));
  ASSERT_TRUE(TitleSays(x, ", -4x$")) << player.Stderr();
  ASSERT_TRUE(TitleSays(x, " 0.000000 s, frame:0 \\(paused: ", seconds(30))) << player.Stderr();
  const Shot start = TakeShot(x, player, taken);
  EXPECT_EQ(start.frame, 0);
  ExpectRendersFrame(scratch, start, "12:00:00");

  // 5 s on, backwards again, and a quit: the run file ends at the frame on screen then.
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Right"}));
  ASSERT_TRUE(TitleSays(x, " 5.000000 s, frame:350 \\(paused: ")) << player.Stderr();
  ASSERT_TRUE(Xdotool(x, {"key", "alt+BackSpace"}));
  ASSERT_TRUE(TitleSays(x, ", -1x$")) << player.Stderr();
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  const std::optional<int> status = player.Wait(seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << player.Stderr();
  const std::string run = ReadBytes(runFile);
  const size_t quit = run.find("\nquit ");
  ASSERT_NE(quit, std::string::npos) << run;
  const int64_t quitNs = std::stoll(run.substr(quit + 6));
  EXPECT_LT(quitNs, 5'000'000'000) << run;
  EXPECT_GT(quitNs, 3'000'000'000) << run;
}

// The title once a move has arrived: the scene and the moment, not "going to ..." on the way.
constexpr const char* kArrived = "^Gnarfelwump: [a-z]+ [0-9]";

TEST(PlayerWindow, FromStartsTheRunAtAMomentOrASceneAsTheRenderReadsIt) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir scratch;
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  // 40.5 s is frame 2835; the figure starts at 34.64 s with this clock, in frame 2425.
  const struct {
    const char* from;
    int64_t firstFrame;
  } cases[] = {{"40.5", 2835}, {"figure", 2425}};
  for (const auto& [from, firstFrame] : cases) {
    SCOPED_TRACE(from);
    const std::filesystem::path runFile = scratch / (std::string(from) + ".txt");
    ChildProcess player = StartPlayer(x, {"--window", "--clock", "12:00:00", "--from", from, "--record",
                                          runFile.string(), "--screenshot-dir", scratch.Path().string()});
    // Paused once the run is there (the title then tells where, and no longer where it goes),
    // so that the picture stands still for the screenshot.
    ASSERT_TRUE(TitleSays(x, kArrived)) << player.Stderr();
    ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
    ASSERT_TRUE(TitleSays(x, "paused")) << player.Stderr();
    int taken = 0;
    const Shot shot = TakeShot(x, player, taken);
    ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
    ASSERT_TRUE(player.Wait(seconds(20)).has_value());
    const ProcessResult render = RunRender(
        {"--replay", runFile.string(), "--native", (scratch / (std::string(from) + "/")).string(), "--quiet"});
    ASSERT_EQ(render.status, 0) << render.err << ReadBytes(runFile);
    EXPECT_GE(shot.frame, firstFrame);
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(shot.frame + 1));
    const PngImage native = ReadPng(shot.native), rendered = ReadPng(scratch / from / name);
    EXPECT_TRUE(native.pixels == rendered.pixels) << name;
    EXPECT_TRUE(native.palette == rendered.palette) << name;
  }
  const ProcessResult bad = RunProcess({GNARF_PLAYER_PATH, "--from", "nowhere"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--from wants seconds of virtual time like 12.5, a frame like frame:875, or a scene: notice,"),
            std::string::npos)
      << bad.err;
}

// A chord typed at a person's speed: the modifier down, `gapMs` later the key, then both up.
bool SlowChord(const XvfbServer& x, const std::string& modifier, const std::string& key, int gapMs) {
  if (!Xdotool(x, {"keydown", modifier})) return false;
  std::this_thread::sleep_for(milliseconds(gapMs));
  const bool typed = Xdotool(x, {"key", key});
  return Xdotool(x, {"keyup", modifier}) && typed;
}

// The moment of every screenshot the player reported so far, waiting for the `count`th.
std::vector<int64_t> ShotMoments(ChildProcess& player, size_t count) {
  std::vector<int64_t> moments;
  const auto deadline = std::chrono::steady_clock::now() + seconds(20);
  while (moments.size() < count && std::chrono::steady_clock::now() < deadline) {
    moments.clear();
    std::istringstream out(player.Stdout());
    for (std::string line; std::getline(out, line);) {
      // "... at 22.114285 s, frame:1548: ...": frame N begins at ceil(N / 70 s).
      const size_t named = line.find(", frame:");
      if (line.find("screenshot of the picture at ") != std::string::npos && named != std::string::npos) {
        moments.push_back((std::stoll(line.substr(named + 8)) * 1'000'000'000 + 69) / 70);
      }
    }
    if (moments.size() < count) std::this_thread::sleep_for(milliseconds(50));
  }
  return moments;
}

TEST(PlayerWindow, ChordsTypedSlowlyNeverReachTheRunAndALoneCtrlIsPutInAtItsMoment) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir scratch;
  const std::filesystem::path runFile = scratch / "run.txt";
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  ChildProcess player = StartPlayer(x, {"--window", "--clock", "12:00:00", "--record", runFile.string(),
                                        "--screenshot-dir", scratch.Path().string()});
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump$")) << player.Stderr();
  size_t shots = 0;
  // Screenshots, a pause and its end, and moves to the title, each with its modifier held a
  // while before the key.
  for (const int gap : {30, 60, 100, 250, 400}) {
    SCOPED_TRACE(gap);
    ASSERT_TRUE(SlowChord(x, "ctrl", "F5", gap));
    ASSERT_EQ(ShotMoments(player, ++shots).size(), shots) << player.Stderr();
  }
  ASSERT_TRUE(SlowChord(x, "ctrl", "p", 250));
  ASSERT_TRUE(TitleSays(x, "paused")) << player.Stderr();
  ASSERT_TRUE(SlowChord(x, "ctrl", "p", 60));
  ASSERT_TRUE(SlowChord(x, "alt", "Next", 100));
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump: loading ")) << player.Stderr();
  ASSERT_TRUE(SlowChord(x, "alt", "Next", 400));
  ASSERT_TRUE(TitleSays(x, "^Gnarfelwump: title ")) << player.Stderr();

  // A lone Ctrl held 200 ms, in the title, between two screenshots.
  ASSERT_TRUE(SlowChord(x, "ctrl", "F5", 30));
  ASSERT_EQ(ShotMoments(player, ++shots).size(), shots);
  ASSERT_TRUE(Xdotool(x, {"keydown", "ctrl"}));
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(Xdotool(x, {"keyup", "ctrl"}));
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+F5"}));
  // Once the title has ended (the Ctrl ends it early), a last one.
  std::this_thread::sleep_for(milliseconds(6000));
  ASSERT_TRUE(SlowChord(x, "alt", "Pause", 100));
  ASSERT_TRUE(TitleSays(x, "paused")) << player.Stderr();
  ASSERT_TRUE(SlowChord(x, "ctrl", "F5", 100));
  const std::vector<int64_t> moments = ShotMoments(player, shots + 2);
  ASSERT_EQ(moments.size(), shots + 2) << player.Stderr();
  ASSERT_TRUE(SlowChord(x, "ctrl", "q", 250));
  const std::optional<int> status = player.Wait(seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << player.Stderr();

  // The run holds the lone Ctrl alone, at the moment it went down: after the screenshot before
  // it, and held 200 ms before the one after it.
  const std::string run = ReadBytes(runFile);
  std::vector<std::string> keys;
  std::istringstream lines(run);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("key ", 0) == 0) keys.push_back(line);
  }
  ASSERT_EQ(keys.size(), 1u) << run;
  EXPECT_EQ(keys[0].substr(keys[0].size() - 2), " -") << run;
  const int64_t ctrlNs = std::stoll(keys[0].substr(4));
  EXPECT_GE(ctrlNs, moments[shots - 1]) << run;
  EXPECT_LE(ctrlNs, moments[shots] - 190'000'000) << run;

  // The last picture is the render's of that run, in which the title ends earlier than it does
  // without the key.
  const ProcessResult timeline = RunRender({"--replay", runFile.string(), "--timeline"});
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  const ProcessResult straight = RunRender({"--clock", "12:00:00", "--timeline"});
  EXPECT_NE(timeline.out.substr(0, timeline.out.find("face")), straight.out.substr(0, straight.out.find("face")));
  std::string native, seconds, frame;
  std::istringstream out(player.Stdout());
  for (std::string line; std::getline(out, line);) {
    const size_t shown = line.find(" (as shown), ");
    if (shown == std::string::npos) continue;
    native = line.substr(shown + 13, line.find(" (native)") - shown - 13);
    // "... at 22.114285 s, frame:1548: ..."
    const size_t at = line.find(" at ") + 4, named = line.find(", frame:");
    seconds = line.substr(at, named - 2 - at);
    frame = line.substr(named + 2, line.find(": ", named) - named - 2);
  }
  const ProcessResult render =
      RunRender({"--replay", runFile.string(), "--native", (scratch / "frames/").string(), "--quiet"});
  ASSERT_EQ(render.status, 0) << render.err;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png",
                static_cast<long long>(std::llround(double(moments.back()) * 70 / 1e9) + 1));
  const PngImage shown = ReadPng(native), rendered = ReadPng(scratch / "frames" / name);
  EXPECT_TRUE(shown.pixels == rendered.pixels) << name;
  EXPECT_TRUE(shown.palette == rendered.palette) << name;

  // The moment the player printed, in either of its forms, gives that very frame back.
  const int64_t index = std::stoll(frame.substr(6));
  EXPECT_EQ(index, std::llround(double(moments.back()) * 70 / 1e9));
  const std::string next = "frame:" + std::to_string(index + 1);
  for (const auto& [from, to] :
       {std::pair{frame, next}, std::pair{seconds, std::to_string(std::stod(seconds) + 0.000001)}}) {
    SCOPED_TRACE(from);
    const std::filesystem::path folder = scratch / "back/";
    const ProcessResult back =
        RunRender({"--replay", runFile.string(), "--from", from, "--to", to, "--native", folder.string(), "--quiet"});
    ASSERT_EQ(back.status, 0) << back.err;
    const PngImage again = ReadPng(folder / "frame-000001.png");
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-000002.png"));
    EXPECT_TRUE(again.pixels == shown.pixels);
    std::filesystem::remove_all(folder);
  }
}

// The line a player wrote to standard error that holds `text`, once it has.
std::string StderrLine(ChildProcess& player, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream err(player.Stderr());
    for (std::string line; std::getline(err, line);) {
      if (line.find(text) != std::string::npos) return line;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  return "";
}

TEST(PlayerWindow, CtrlLGivesALinkToTheMomentThatLinkOpensAgain) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir scratch;
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  std::string link;
  {
    ChildProcess player =
        StartPlayer(x, {"--window", "--clock", "12:00:00", "--screenshot-dir", scratch.Path().string()});
    ASSERT_TRUE(TitleSays(x, "^Gnarfelwump$")) << player.Stderr();
    // A key in the title, then paused there: the link holds the key and the frame shown.
    ASSERT_TRUE(Xdotool(x, {"key", "alt+Next"}));
    ASSERT_TRUE(Xdotool(x, {"key", "alt+Next"}));
    ASSERT_TRUE(TitleSays(x, "^Gnarfelwump: title ")) << player.Stderr();
    ASSERT_TRUE(Xdotool(x, {"key", "x"}));
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
    ASSERT_TRUE(TitleSays(x, "paused")) << player.Stderr();
    ASSERT_TRUE(Xdotool(x, {"key", "ctrl+l"}));
    const std::string line = StderrLine(player, "link to this moment");
    ASSERT_NE(line.find("(on the clipboard): gnarfelwump.html?clock=12:00:00.00&keys="), std::string::npos) << line;
    link = line.substr(line.find(": ", line.find("link to this moment")) + 2);
    int taken = 0;
    const Shot shot = TakeShot(x, player, taken);
    // The frame the run stands at; the screenshot names the first frame of the same picture.
    ASSERT_NE(link.find("&t=frame:"), std::string::npos) << link;
    EXPECT_GE(std::stoll(link.substr(link.find("&t=frame:") + 9)), shot.frame) << link;
    EXPECT_NE(link.find(":78&t="), std::string::npos) << "the key typed is not in the link: " << link;
    ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
    ASSERT_TRUE(player.Wait(seconds(20)).has_value());
  }
  // The link opened in the player: the same run from that frame, paused there to look.
  const std::filesystem::path runFile = scratch / "linked.txt";
  ChildProcess player = StartPlayer(
      x, {"--window", "--link", link, "--record", runFile.string(), "--screenshot-dir", scratch.Path().string()});
  ASSERT_TRUE(TitleSays(x, kArrived)) << player.Stderr();
  ASSERT_TRUE(Xdotool(x, {"key", "alt+Pause"}));
  ASSERT_TRUE(TitleSays(x, "paused")) << player.Stderr();
  int taken = 0;
  const Shot opened = TakeShot(x, player, taken);
  ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
  ASSERT_TRUE(player.Wait(seconds(20)).has_value());
  const int64_t linkedFrame = std::stoll(link.substr(link.find("&t=frame:") + 9));
  EXPECT_GE(opened.frame, linkedFrame);
  const std::string run = ReadBytes(runFile);
  EXPECT_NE(run.find("clock 12:00:00.00"), std::string::npos) << run;
  EXPECT_NE(run.find(" 78\n"), std::string::npos) << "the link's key is not in the run: " << run;
  const ProcessResult render = RunRender({"--replay", runFile.string(), "--native", (scratch / "frames/").string(),
                                          "--from", "frame:" + std::to_string(opened.frame), "--to",
                                          "frame:" + std::to_string(opened.frame + 1), "--quiet"});
  ASSERT_EQ(render.status, 0) << render.err << run;
  EXPECT_TRUE(ReadPng(opened.native).pixels == ReadPng(scratch / "frames" / "frame-000001.png").pixels);

  const ProcessResult bad = RunProcess({GNARF_PLAYER_PATH, "--link", "t=nowhere"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--link: t= wants seconds"), std::string::npos) << bad.err;
}

// The white of the overlay's text on screen.
int WhitePixels(const Screenshot& shot) { return int(std::count(shot.rgb.begin(), shot.rgb.end(), 0xFFFFFFu)); }

TEST(PlayerWindow, AFarMoveShowsHowFarItHasComeAndEscapeAnotherMoveOrCtrlQEndItAtOnce) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer x(1280, 800);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  // 20000 s is deep in the closing scroller, which goes round until a key. A lone Shift every
  // 20 s changes nothing it shows, but a run whose keys keep coming is not seen to repeat, so
  // the way there is a minute of playing unseen. Escape (nothing was shown before it) and the
  // start key both give the run from its start; Ctrl+Q ends the program as ever.
  const struct {
    const char* key;
    const char* titleAfter;  // none: the program ends
  } cases[] = {{"Escape", "^Gnarfelwump: notice "}, {"alt+Home", "^Gnarfelwump: notice "}, {"ctrl+q", nullptr}};
  std::string link = "clock=12:00:00&keys=";
  for (int s = 60; s < 20000; s += 20) link += std::to_string(s) + "000000000:-,";
  link.back() = '&';
  link += "t=20000";
  for (const auto& [key, titleAfter] : cases) {
    SCOPED_TRACE(key);
    ChildProcess player = StartPlayer(x, {"--window", "--link", link});
    ASSERT_TRUE(TitleSays(x, "^Gnarfelwump: going to 20000\\.000000 s: [0-9]+ s \\(Esc cancels\\)$"))
        << player.Stderr();
    // Over black, as nothing was shown yet: the box of the progress in the middle of the picture.
    std::optional<Screenshot> shot;
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !(shot && WhitePixels(*shot) > 500)) {
      shot = TakeScreenshot(x);
      std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(shot.has_value());
    EXPECT_GT(WhitePixels(*shot), 500);
    for (int y = 0; y < shot->height; y += 3) {
      for (int x0 = 0; x0 < shot->width; x0 += 3) {
        if (shot->At(x0, y) == 0xFFFFFFu) {
          EXPECT_TRUE(std::abs(x0 - 640) < 200 && std::abs(y - 400) < 60) << "text at (" << x0 << "," << y << ")";
        }
      }
    }
    ASSERT_TRUE(Xdotool(x, {"key", key}));
    if (titleAfter) {
      EXPECT_TRUE(TitleSays(x, titleAfter)) << player.Stderr();
      ASSERT_TRUE(Xdotool(x, {"key", "ctrl+q"}));
    }
    // Far sooner than the way to 20000 s would take: the quit is answered on the way.
    EXPECT_EQ(player.Wait(seconds(10)), 0) << player.Stderr();
    EXPECT_EQ(player.Stderr(), "");
  }
}

}  // namespace
}  // namespace gw::test
