// SPDX-License-Identifier: GPL-2.0-or-later
// The library's whole demo against the independent reference: every scene-end picture, pixel for
// pixel and palette entry for entry, for several clock readings and scroller lengths.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "headless/ScrollerKey.h"
#include "reference/ReferenceDemo.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

using gw::reference::Picture;

// The result counts hundredths of a second since midnight, the unit `clockAtStartHundredths`
// takes. For example 9:06:08.50 is ((9 * 60 + 6) * 60 + 8) * 100 + 50 = 3,276,850.
constexpr int64_t Hundredths(int h, int m, int s, int c) { return ((int64_t(h) * 60 + m) * 60 + s) * 100 + c; }

// The moment the ring effect reads the clock: the reference's seed rests on it.
constexpr int64_t kRingClockNs = 26'693'744'961;

struct Snapshot {
  std::string scene;
  gw::OwnedFrame frame;
};

// Collects the screen at every scene end, and lets a key go down once the scroller has drawn
// `scrollerFrames` frames: its poll before frame N + 1 finds the key.
class SnapshotCollector : public gw::RunObserver {
 public:
  SnapshotCollector(gw::HeadlessDisplay& display, int scrollerFrames) : scrollerKey_(display, scrollerFrames) {}

  // The collector is the observer the machine calls, so it must pass scene starts and key polls on
  // to `scrollerKey_`. Without that the key would not know when the scroller runs.
  void SceneStarts(std::string_view name, int64_t atNs) override {
    scrollerKey_.SceneStarts(name, atNs);
    if (name == "ring") ringStartNs = atNs;
  }
  void SceneEnds(std::string_view name, int64_t, const gw::Frame& screen) override {
    // The name becomes a `std::string` because a `string_view` does not own its characters.
    snapshots.push_back({std::string(name), gw::OwnedFrame::Of(screen)});
  }
  void KeyPolled(int64_t atNs) override { scrollerKey_.KeyPolled(atNs); }

  std::vector<Snapshot> snapshots;
  // Stays -1 when no scene named "ring" starts, so the comparison with `kRingClockNs` fails
  // instead of passing by accident.
  int64_t ringStartNs = -1;

 private:
  gw::ScrollerKey scrollerKey_;
};

struct LibraryRun {
  int status = -1;
  int64_t ringStartNs = -1;
  std::vector<Snapshot> snapshots;
};

// Display, machine and collector are built anew for each call, so the clock reading and the
// scroller length are the only inputs that differ between calls. The observer has to be set before
// `RunProgram`, or the first scenes would go unrecorded.
LibraryRun RunLibrary(int64_t clockAtStart, int scrollerFrames) {
  gw::HeadlessDisplay display;
  gw::MachineSettings settings;
  settings.clockAtStartHundredths = clockAtStart;
  gw::Machine machine(display, settings);
  SnapshotCollector collector(display, scrollerFrames);
  machine.observer = &collector;
  LibraryRun run;
  run.status = gw::RunProgram(machine, gw::RunDemo);
  run.ringStartNs = collector.ringStartNs;
  run.snapshots = std::move(collector.snapshots);
  return run;
}

// Empty when the library's screen equals the reference picture; otherwise what differs first.
std::string Differences(const gw::OwnedFrame& got, const Picture& want) {
  std::ostringstream out;
  // A different mode or size ends the comparison here, because the pixel loops below use the
  // reference's width and height for both pictures.
  if (got.mode != want.mode || got.width != want.width || got.height != want.height) {
    out << "mode " << got.mode << " " << got.width << "x" << got.height << ", reference mode " << want.mode << " "
        << want.width << "x" << want.height;
    return out.str();
  }
  if (got.paletteSize != int(want.palette.size())) {
    out << got.paletteSize << " palette entries, reference " << want.palette.size() << "; ";
  }
  int paletteDiffs = 0;
  // Only entries that both palettes have are compared; a difference in size has already been
  // reported above.
  for (size_t i = 0; i < want.palette.size() && i < size_t(got.paletteSize); ++i) {
    const gw::Rgb6 g = got.palette[i];
    const gw::reference::Colour w = want.palette[i];
    if (g.r == w.r && g.g == w.g && g.b == w.b) continue;
    // Every difference is counted but only the first six are written out. With 20 wrong entries
    // the text holds six details and then "20 palette entries differ".
    if (++paletteDiffs <= 6) {
      out << "palette " << i << " (" << int(g.r) << "," << int(g.g) << "," << int(g.b) << ") reference (" << int(w.r)
          << "," << int(w.g) << "," << int(w.b) << "); ";
    }
  }
  if (paletteDiffs > 0) out << paletteDiffs << " palette entries differ; ";
  int pixelDiffs = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      if (got.At(x, y) == want.At(x, y)) continue;
      if (++pixelDiffs <= 10) {
        out << "(" << x << "," << y << ") " << int(got.At(x, y)) << " reference " << int(want.At(x, y)) << "; ";
      }
    }
  }
  // When nothing was written the text is still empty, which is what the test takes as a match.
  if (pixelDiffs > 0) out << pixelDiffs << " pixels differ";
  return out.str();
}

struct Case {
  const char* name;
  int64_t clockAtStart;
  int scrollerFrames;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReferenceSnapshot : public testing::TestWithParam<Case> {};

TEST_P(ReferenceSnapshot, EveryScenePictureMatchesTheReference) {
  const Case c = GetParam();
  const LibraryRun run = RunLibrary(c.clockAtStart, c.scrollerFrames);
  const std::vector<Picture> reference = gw::reference::ReferenceRun({c.clockAtStart, c.scrollerFrames});
  ASSERT_EQ(run.status, 0);
  // Must stop the test on a mismatch, since the loop indexes both vectors with the same `i`.
  ASSERT_EQ(run.snapshots.size(), reference.size());
  EXPECT_EQ(run.ringStartNs, kRingClockNs) << "the ring effect reads the clock at another moment than the reference seeds from";
  for (size_t i = 0; i < reference.size(); ++i) {
    const Picture& want = reference[i];
    // Pictures are paired by position, so a different scene name makes all later pairs meaningless
    // and ends the test. A picture difference is only an EXPECT, so the remaining scenes are still
    // compared.
    ASSERT_EQ(run.snapshots[i].scene, want.scene);
    const std::string diff = Differences(run.snapshots[i].frame, want);
    EXPECT_TRUE(diff.empty()) << "scene " << want.scene << ": " << diff;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReferenceSnapshot,
    testing::Values(Case{"Noon_FullPass", Hundredths(12, 0, 0, 0), 2057},
                    Case{"Midnight_OneFrame", Hundredths(0, 0, 0, 0), 1},
                    Case{"Morning_150Frames", Hundredths(9, 6, 8, 50), 150},
                    Case{"Evening_40Frames", Hundredths(20, 15, 30, 25), 40},
                    Case{"JustBeforeMidnight_700Frames", Hundredths(23, 59, 59, 99), 700}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReferenceSnapshotDeterminism, TwoRunsGiveIdenticalSnapshots) {
  const LibraryRun first = RunLibrary(Hundredths(9, 6, 8, 50), 150);
  const LibraryRun second = RunLibrary(Hundredths(9, 6, 8, 50), 150);
  // The fixed count keeps two equally empty runs from passing as identical.
  ASSERT_EQ(first.snapshots.size(), 8u);
  ASSERT_EQ(first.snapshots.size(), second.snapshots.size());
  for (size_t i = 0; i < first.snapshots.size(); ++i) {
    const gw::OwnedFrame& a = first.snapshots[i].frame;
    const gw::OwnedFrame& b = second.snapshots[i].frame;
    SCOPED_TRACE(first.snapshots[i].scene);
    EXPECT_EQ(a.atNs, b.atNs);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.paletteSize, b.paletteSize);
    // Compared as a bool so that a failure does not print the whole palette or picture.
    EXPECT_TRUE(a.palette == b.palette);
    EXPECT_TRUE(a.pixels == b.pixels);
  }
}

}  // namespace
