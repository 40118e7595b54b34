// gnarfelwump-render writing one PNG per frame, and the scene snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/PngFrames.h"
#include "frontends/capture/Render.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;



TEST(PngFrames, OneIndexedFramePerBoundaryWithPixelAspect) {
  ScratchDir dir;
  const std::string frames = "my frames ü/", snaps = "snap shots é";
  const ProcessResult r = RunRender(ShortRun({"--timeline", "--snapshots", snaps, frames}), {.cwd = dir.Path()});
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
  EXPECT_FALSE(snapshot.hasPhys);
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
  const ProcessResult again = RunRender(ShortRun({"--quiet", "second/"}), {.cwd = dir.Path()});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const std::string& name : names) {
    ASSERT_EQ(ReadBytes(dir / frames / name), ReadBytes(dir / "second" / name)) << name;
  }
}

TEST(PngFrames, ScaledFramesAreSquarePixelsAndReplaceAnEarlierRun) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  std::ofstream(dir / "out" / "notes.txt") << "mine";
  ASSERT_EQ(RunRender(ShortRun({"--fps", "10", "out/"}), {.cwd = dir.Path()}).status, 0);
  const ProcessResult r = RunRender(ShortRun({"--fps", "4", "--size", "640x480", "out/"}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;

  size_t count = 0;
  for (const auto& e : fs::directory_iterator(dir / "out")) count += IsFrameFileName(e.path().filename().string());
  EXPECT_EQ(int64_t(count), ShortRunFigures(4).frames);
  EXPECT_EQ(ReadBytes(dir / "out" / "notes.txt"), "mine");

  const PngImage first = ReadPng(dir / "out" / "frame-000001.png");
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 480);
  EXPECT_TRUE(first.hasPhys);
  EXPECT_EQ(first.physX, first.physY);
  for (uint8_t p : first.pixels) ASSERT_EQ(first.palette[p], (std::array<uint8_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace gw::test
