// SPDX-License-Identifier: GPL-2.0-or-later
// --at MOMENT NAME.png: the one frame at that moment, the same file the PNG frames hold for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/PngFrames.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;

// Nanoseconds as seconds with all nine decimals, as the options read them.
std::string Exact(int64_t ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                static_cast<long long>(ns % 1'000'000'000));
  return text;
}

TEST(PictureAt, IsTheFrameThePngFramesHoldAtThatMoment) {
  ScratchDir dir;
  const ProcessResult timeline = RunRender(ShortRun({"--timeline"}), {.cwd = dir.Path()});
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  const std::string ringStarts = Exact(SceneEnds(timeline.out).at("face"));
  const struct {
    std::string at;    // --at
    std::string from;  // where the same frame starts a cut of PNG frames
    std::vector<std::string> size;
  } cases[] = {
      {"20.5", "20.5", {}},  // 1280x960, between two frames: the next one
      {"20.5", "20.5", {"--native"}},
      {"0", "0", {"--size", "640x480"}},
      {"ring", ringStarts, {}},  // a scene: its first frame
      {"ring", ringStarts, {"--native"}},
      {"3.2", "3.2", {"--fps", "10", "--native"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> at = c.size, frames = c.size;
    at.insert(at.end(), {"--at", c.at, "shot.png"});
    frames.insert(frames.end(), {"--from", c.from, "frames/"});
    const ProcessResult picture = RunRender(ShortRun(at), {.cwd = dir.Path()});
    ASSERT_EQ(picture.status, 0) << c.at << ": " << picture.err;
    const ProcessResult cut = RunRender(ShortRun(frames), {.cwd = dir.Path()});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(ReadBytes(dir / "shot.png"), ReadBytes(dir / "frames" / FrameFileName(1)))
        << c.at << " " << c.size.size();
    fs::remove_all(dir / "frames");
  }
  EXPECT_EQ(ReadPng(dir / "shot.png").width, 320);
}

TEST(PictureAt, ABadRequestIsRefusedAndLeavesWhatWasThere) {
  ScratchDir dir;
  {
    std::ofstream old(dir / "shot.png");
    old << "earlier";
  }
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"shot.png"}, 2, "give --at"},
      {{"--at", "3", "shot.gif"}, 2, "OUTPUT ends in .png"},
      {{"--at", "3", "--from", "2", "shot.png"}, 2, "--at cannot be given with --from"},
      {{"--at", "nowhere", "shot.png"}, 2, "--at wants seconds"},
      {{"--at", "500", "shot.png"}, 2, "after the run's end"},
      {{"--at", "figure", "shot.png"}, 2, "no scene 'figure'"},  // the short run ends after the rings
      {{"--at", "3", "folder.png"}, 1, "folder.png"},            // a folder of that name stays a folder
  };
  fs::create_directory(dir / "folder.png");
  for (const auto& c : cases) {
    const ProcessResult r = RunRender(ShortRun(c.args), {.cwd = dir.Path()});
    EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"folder.png", "shot.png"})) << c.says;
    EXPECT_EQ(ReadBytes(dir / "shot.png"), "earlier") << c.says;
  }
}

}  // namespace
}  // namespace gw::test
