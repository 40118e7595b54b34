// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump-render writing one PNG per frame, and the scene snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/PngFrames.h"
#include "frontends/capture/Render.h"
#include "frontends/capture/Scaling.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;



TEST(PngFrames, NativeFramesAreIndexedOnePerBoundaryWithPixelAspect) {
  ScratchDir dir;
  const std::string frames = "my frames ü/", snaps = "snap shots é";
  const ProcessResult r =
      RunRender(ShortRun({"--timeline", "--native", "--snapshots", snaps, frames}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const RunFigures expected = ShortRunFigures(70);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / frames)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(int64_t(names.size()), expected.frames);
  EXPECT_LE(std::abs(double(names.size()) - double(expected.endNs) * 70 / 1e9), 1.0);
  for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(names[i], FrameFileName(int64_t(i) + 1));

  // The first frame is the start-up text mode, the second the notice's mode 7: both shown at
  // 4:3 with pixels 5 wide to 6 high.
  for (const auto& [file, width, height] : {std::tuple{"frame-000001.png", 640, 400}, {"frame-000002.png", 320, 200}}) {
    const PngImage png = ReadPng(dir / frames / file);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.colourType, 3);  // indexed
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.palette.size(), 16u);
    ASSERT_TRUE(png.hasPhys) << file;
    EXPECT_EQ(png.physX, 6u);
    EXPECT_EQ(png.physY, 5u);
    EXPECT_EQ(png.physUnit, 0);
  }
  // The palette is the mode's, each 6-bit value v written as (v << 2) | (v >> 4).
  const PngImage notice = ReadPng(dir / frames / "frame-000002.png");
  EXPECT_EQ(notice.palette[9], (std::array<uint8_t, 3>{85, 85, 255}));

  // The frame before the title scene ends shows what its snapshot shows: the title ends in a
  // pause, so nothing changes in between.
  const int64_t titleEnd = SceneEnds(r.out).at("title");
  const int64_t index = titleEnd * 70 / 1'000'000'000;  // 0-based frame at or before the end
  const PngImage frame = ReadPng(dir / frames / FrameFileName(index + 1));
  const PngImage snapshot = ReadPng(dir / snaps / "03-title.png");
  EXPECT_TRUE(snapshot.hasPhys);
  EXPECT_EQ(std::tuple(snapshot.physX, snapshot.physY), std::tuple(frame.physX, frame.physY));
  EXPECT_EQ(frame.pixels, snapshot.pixels);
  EXPECT_EQ(frame.palette, snapshot.palette);
  EXPECT_TRUE(fs::exists(dir / snaps / "01-notice.png"));

  // Nothing else was left beside or inside the outputs.
  for (const std::string& name : dir.Listing()) {
    EXPECT_TRUE(name == snaps || name.rfind(snaps + "/", 0) == 0 || name.rfind(frames, 0) == 0 || name + "/" == frames)
        << name;
    EXPECT_EQ(name.find("/."), std::string::npos) << name;
  }

  // The same arguments give the same bytes.
  const ProcessResult again = RunRender(ShortRun({"--quiet", "--native", "second/"}), {.cwd = dir.Path()});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const std::string& name : names) {
    ASSERT_EQ(ReadBytes(dir / frames / name), ReadBytes(dir / "second" / name)) << name;
  }
}

// By default every frame is the video's picture: one size for the whole run, RGB, square
// pixels, each frame its native frame scaled sharply to 4:3.
TEST(PngFrames, DefaultFramesAreTheVideosPictureAtOneSize) {
  ScratchDir dir;
  ASSERT_EQ(RunRender(ShortRun({"--fps", "4", "--native", "native/"}), {.cwd = dir.Path()}).status, 0);
  const ProcessResult r = RunRender(ShortRun({"--fps", "4", "scaled/"}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const int64_t count = ShortRunFigures(4).frames;
  SharpScaler scaler(1280, 960);
  std::set<int> modesSeen;
  for (int64_t n = 1; n <= count; ++n) {
    const PngImage png = ReadPng(dir / "scaled" / FrameFileName(n));
    ASSERT_EQ(std::tuple(png.width, png.height, png.colourType), std::tuple(1280, 960, 2)) << n;
    ASSERT_TRUE(png.hasPhys);
    EXPECT_EQ(png.physX, png.physY);
    const SnapshotFrame native(dir / "native" / FrameFileName(n));
    modesSeen.insert(native.Get().width);
    const std::vector<uint8_t>& expected = scaler.Scale(native.Get());
    ASSERT_TRUE(png.pixels == expected) << "frame " << n;
  }
  EXPECT_FALSE(fs::exists(dir / "scaled" / FrameFileName(count + 1)));
  EXPECT_EQ(modesSeen, (std::set<int>{320, 640})) << "the run passes 320x200 and 640-wide modes";
}

// --size scales snapshots as it does frames; without it they stay native.
TEST(PngFrames, SizeAppliesToSnapshotsAndReplacesAnEarlierRun) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  std::ofstream(dir / "out" / "notes.txt") << "mine";
  ASSERT_EQ(RunRender(ShortRun({"--fps", "10", "out/"}), {.cwd = dir.Path()}).status, 0);
  const ProcessResult r =
      RunRender(ShortRun({"--fps", "4", "--size", "640x480", "--snapshots", "S", "--timeline", "out/"}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;

  size_t count = 0;
  for (const auto& e : fs::directory_iterator(dir / "out")) count += IsFrameFileName(e.path().filename().string());
  EXPECT_EQ(int64_t(count), ShortRunFigures(4).frames);
  EXPECT_EQ(ReadBytes(dir / "out" / "notes.txt"), "mine");

  const PngImage first = ReadPng(dir / "out" / "frame-000001.png");
  EXPECT_EQ(std::tuple(first.width, first.height), std::tuple(640, 480));
  for (uint8_t p : first.pixels) ASSERT_EQ(p, 0) << "the start-up text mode is black";

  // The title ends in a pause: its snapshot is the frame before its end, scaled the same way.
  const int64_t index = SceneEnds(r.out).at("title") * 4 / 1'000'000'000;
  const PngImage snapshot = ReadPng(dir / "S" / "03-title.png");
  EXPECT_EQ(std::tuple(snapshot.width, snapshot.height, snapshot.colourType), std::tuple(640, 480, 2));
  EXPECT_TRUE(snapshot.hasPhys);
  EXPECT_EQ(snapshot.physX, snapshot.physY);
  EXPECT_TRUE(snapshot.pixels == ReadPng(dir / "out" / FrameFileName(index + 1)).pixels);

  ASSERT_EQ(RunRender(ShortRun({"--snapshots", "native"}), {.cwd = dir.Path()}).status, 0);
  const PngImage native = ReadPng(dir / "native" / "03-title.png");
  EXPECT_EQ(std::tuple(native.width, native.height, native.colourType), std::tuple(320, 200, 3));
  EXPECT_EQ(std::tuple(native.physX, native.physY), std::tuple(6u, 5u));
}

}  // namespace
}  // namespace gw::test
