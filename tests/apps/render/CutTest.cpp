// SPDX-License-Identifier: GPL-2.0-or-later
// --from and --to: the output holds a span of the whole run, frame for frame.
#include <gtest/gtest.h>

#include <map>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/PngFrames.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;

int64_t Count(const fs::path& dir) {
  int64_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += IsFrameFileName(e.path().filename().string());
  return n;
}

// The 0-based index of the first frame at or after `ns` (frame k falls at ceil(k / fps s)).
int64_t FirstFrameAt(int64_t ns, int fps) { return (ns * fps + 999'999'999) / 1'000'000'000; }

TEST(Cut, FramesAreThoseOfTheWholeRunsSpan) {
  ScratchDir dir;
  const ProcessResult whole = RunRender(ShortRun({"--fps", "10", "--native", "--timeline", "whole/"}), {.cwd = dir.Path()});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::map<std::string, int64_t> ends = SceneEnds(whole.out);
  const struct {
    std::vector<std::string> args;
    int64_t fromNs, toNs;
  } cases[] = {
      {{"--from", "5", "--to", "12.5"}, 5'000'000'000, 12'500'000'000},
      {{"--from", "3.05"}, 3'050'000'000, ShortRunFigures(10).endNs},
      // A scene name: from its start (the end of the scene before) to its end.
      {{"--from", "title", "--to", "face"}, ends.at("loading"), ends.at("face")},
      {{"--to", "notice"}, 0, ends.at("notice")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--fps", "10", "--native"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("cut/");
    const ProcessResult r = RunRender(ShortRun(args), {.cwd = dir.Path()});
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    const int64_t first = FirstFrameAt(c.fromNs, 10), end = FirstFrameAt(c.toNs, 10);
    ASSERT_EQ(Count(dir / "cut"), end - first) << c.args[0] << " " << c.args[1];
    for (int64_t i = 0; i < end - first; ++i) {
      ASSERT_EQ(ReadBytes(dir / "cut" / FrameFileName(i + 1)), ReadBytes(dir / "whole" / FrameFileName(first + i + 1)))
          << c.args[1] << ": frame " << i + 1;
    }
    fs::remove_all(dir / "cut");
  }
}

// A cut that holds nothing is a usage error, found before anything is written.
TEST(Cut, NothingToWriteIsAnErrorAndLeavesNothing) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--from", "500"}, "the run ends at"},
      // The short run ends after the rings: it has no figure.
      {{"--to", "figure"}, "no scene 'figure'"},
      {{"--from", "face", "--to", "10"}, "which is not after its start"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("cut.mkv");
    const ProcessResult r = RunRender(ShortRun(args), {.cwd = dir.Path()});
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{}) << c.says;
  }
}

// A cut between two frames names them as frame:N beside their seconds, and either form passed
// back gives that very frame: the frame 10.014285715 s begins, which seconds rounded to 10.014286
// would miss.
TEST(Cut, TheFramesNamedBesideACutWithoutOneGiveThoseFramesBack) {
  ScratchDir dir;
  const ProcessResult none =
      RunRender(ShortRun({"--native", "--from", "10.001", "--to", "10.002", "none/"}), {.cwd = dir.Path()});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("(the frames nearest are at 10.000000 s, frame:700 and 10.014285 s, frame:701)"),
            std::string::npos)
      << none.err;
  const ProcessResult one =
      RunRender(ShortRun({"--native", "--from", "10.01", "--to", "10.02", "one/"}), {.cwd = dir.Path()});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(Count(dir / "one"), 1);
  for (const auto& [from, to] : {std::pair{"frame:701", "frame:702"}, std::pair{"10.014285", "10.014286"}}) {
    const ProcessResult back =
        RunRender(ShortRun({"--native", "--from", from, "--to", to, "back/"}), {.cwd = dir.Path()});
    ASSERT_EQ(back.status, 0) << from << ": " << back.err;
    ASSERT_EQ(Count(dir / "back"), 1) << from;
    EXPECT_EQ(ReadBytes(dir / "back" / FrameFileName(1)), ReadBytes(dir / "one" / FrameFileName(1))) << from;
    fs::remove_all(dir / "back");
  }
  const ProcessResult bad = RunRender(ShortRun({"--from", "frame:x", "bad/"}), {.cwd = dir.Path()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("a frame like frame:875"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace gw::test
