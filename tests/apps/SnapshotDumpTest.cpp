// SPDX-License-Identifier: GPL-2.0-or-later
// snapshot-dump writes what the render's snapshots and timeline hold, so that comparing its
// files between builds compares the real pictures.
#include <gtest/gtest.h>

#include <string>

#include "apps/render/RenderTestSupport.h"

namespace gw::test {
namespace {

// Runs the renderer and snapshot-dump with the same clock and scroller length, then checks that
// the dump's timeline equals the renderer's output and that each PNG snapshot has a .snap of the
// same stem with the same size, colours and pixels. ReadSnap splits a .snap into its header
// fields, palette and pixels. Each run works in its own scratch directory.
struct Snap {
  int mode = 0, width = 0, height = 0, paletteSize = 0;
  std::string palette, pixels;
};

Snap ReadSnap(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  Snap s;
  int consumed = 0;
  // %n is not counted in sscanf's result, so four numbers read give 4. ASSERT_EQ cannot be used in
  // a function that returns a value.
  EXPECT_EQ(std::sscanf(bytes.c_str(), "GWSNAP 1\n%d %d %d %d\n%n", &s.mode, &s.width, &s.height, &s.paletteSize, &consumed), 4)
      << path;
  s.palette = bytes.substr(size_t(consumed), size_t(s.paletteSize) * 3);
  s.pixels = bytes.substr(size_t(consumed) + s.palette.size());
  return s;
}

TEST(SnapshotDump, HoldsTheRendersSnapshotsAndTimeline) {
  const struct { const char* clock; const char* scrollerFrames; } runs[] = {
      {"00:00:00.00", "40"}, {"23:59:59.99", "300"}, {"12:00:00", "2057"}};
  for (const auto& run : runs) {
    ScratchDir scratch;
    std::filesystem::create_directory(scratch / "dump");
    const ProcessResult render = RunRender(
        {"--quiet", "--clock", run.clock, "--scroller-frames", run.scrollerFrames, "--snapshots", (scratch / "png").string(), "--timeline"});
    ASSERT_EQ(render.status, 0) << render.err;
    const ProcessResult dump = RunProcess(
        {GNARF_SNAPSHOT_DUMP_PATH, "--clock", run.clock, "--scroller-frames", run.scrollerFrames, (scratch / "dump").string()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(ReadBytes(scratch / "dump" / "timeline.txt"), render.out) << run.clock;

    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "png")) {
      const std::string name = entry.path().stem().string();
      const PngImage png = ReadPng(entry.path());
      const Snap snap = ReadSnap(scratch / "dump" / (name + ".snap"));
      SCOPED_TRACE(std::string(run.clock) + " " + name);
      EXPECT_EQ(snap.width, png.width);
      EXPECT_EQ(snap.height, png.height);
      // Stops the test on a mismatch, since the loop below indexes both palettes by this count.
      ASSERT_EQ(size_t(snap.paletteSize), png.palette.size());
      for (size_t i = 0; i < png.palette.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
          const auto v = uint8_t(snap.palette[i * 3 + c]);
          // The dump holds 6-bit values, the PNG 8-bit ones: 63 becomes 252 | 3 = 255, and 32
          // becomes 128 | 2 = 130.
          EXPECT_EQ(png.palette[i][c], uint8_t(v << 2 | v >> 4)) << "palette entry " << i;
        }
      }
      EXPECT_TRUE(snap.pixels == std::string(png.pixels.begin(), png.pixels.end()));
      ++scenes;
    }
    // Without this count an empty snapshot directory would pass.
    EXPECT_EQ(scenes, 8) << run.clock;
  }
}

}  // namespace
}  // namespace gw::test
