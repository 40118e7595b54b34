// SPDX-License-Identifier: GPL-2.0-or-later
// Run files: what the parser refuses and where, the writer's lines read back, and a run recorded
// on one display played again on another, frame for frame.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "frontends/runfile/RecordingDisplay.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "frontends/runfile/RunFile.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {
namespace {

const std::string kHead = "gnarfelwump-run 1\nclock 12:00:00.00\n";

TEST(RunFile, ReadsClockKeysAndEnd) {
  const RunRecord run =
      ParseRunFile("gnarfelwump-run 1\nclock 23:59:59.99\nkey 0 -\nkey 5492540116 20\nkey 5492540116 003b\nquit 9000000000\n");
  EXPECT_EQ(run.clockHundredths, 8'639'999);
  ASSERT_EQ(run.keys.size(), 3u);
  EXPECT_EQ(run.keys[0].atNs, 0);
  EXPECT_EQ(run.keys[0].code, "");
  EXPECT_EQ(run.keys[1].atNs, 5'492'540'116);
  EXPECT_EQ(run.keys[1].code, " ");
  EXPECT_EQ(run.keys[2].code, std::string("\0;", 2));
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.endNs, 9'000'000'000);
}

TEST(RunFile, RefusesDamagedAndForeignFilesAtTheFaultyLine) {
  const struct {
    std::string text;
    int line;
    std::string message;
  } cases[] = {
      {"", 1, "the file is empty"},
      {"\x89PNG\r\n\x1a\n", 1, "not a gnarfelwump run file"},
      {"gnarfelwump-run 2\nclock 12:00:00.00\nend 0\n", 1,
       "a run file of version '2', which this program does not read (it reads version 1)"},
      {"gnarfelwump-run 1\nkey 0 20\nend 0\n", 2, "expected the clock at start, like 'clock 12:00:00.00'"},
      {"gnarfelwump-run 1\nclock 24:00:00.00\nend 0\n", 2, "expected the clock at start, like 'clock 12:00:00.00'"},
      {kHead + "key 10 2\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 10 202020\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key -10 20\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 99999999999999999999 20\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 9999999999999999999 20\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 10 4A\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 20 20\nkey 10 20\nend 30\n", 4, "the key is earlier than the one before it"},
      {kHead + "key 20 20\nend 10\n", 4, "the run ends before its last key"},
      {kHead + "key 20 20\nend 30\nkey 40 20\n", 5, "a line after the run's end"},
      {kHead + "key 20 20\r\nend 30\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "pause 20\nend 30\n", 3, "expected a 'key', 'end' or 'quit' line"},
      {kHead + "key 20 20\n", 4, "the run file ends without its 'end' or 'quit' line (the recording was cut short)"},
      {kHead + "key 20 20\nend 30", 4, "the line is cut short (no end of line)"},
      {kHead + std::string(300, 'k') + "\nend 0\n", 3, "the line is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseRunFile(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const RunFileError& e) {
      EXPECT_EQ(e.line, c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

std::filesystem::path TempFolder() {
  char name[] = "/tmp/gnarfelwump-runfile-XXXXXX";
  EXPECT_NE(mkdtemp(name), nullptr);
  return name;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RunFile, EachLineIsInTheFileAsSoonAsItIsWrittenAndReadsBack) {
  const std::filesystem::path folder = TempFolder();
  const std::filesystem::path path = folder / "run.txt";
  {
    RunFileWriter writer(path.string(), 4'522'669);
    writer.Key({1'500'000'000, " "});
    EXPECT_EQ(Contents(path), "gnarfelwump-run 1\nclock 12:33:46.69\nkey 1500000000 20\n");
    writer.Key({1'600'000'000, ""});
    writer.Key({1'700'000'000, std::string("\0\x85", 2)});
    writer.End(2'000'000'000, false);
    EXPECT_EQ(writer.Error(), "");
  }
  const RunRecord run = ReadRunFile(path.string());
  EXPECT_EQ(run.clockHundredths, 4'522'669);
  ASSERT_EQ(run.keys.size(), 3u);
  EXPECT_EQ(run.keys[1].code, "");
  EXPECT_EQ(run.keys[2].code, std::string("\0\x85", 2));
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.endNs, 2'000'000'000);
  // A file that cannot be made, or read, is named with the reason.
  EXPECT_THROW(RunFileWriter((folder / "no" / "run.txt").string(), 0), std::runtime_error);
  try {
    ReadRunFile((folder / "missing.txt").string());
    ADD_FAILURE() << "read a missing file";
  } catch (const RunFileError& e) {
    EXPECT_EQ(Describe("missing.txt", e), "cannot read the run file missing.txt: No such file or directory");
  }
  std::filesystem::remove_all(folder);
}

// Every frame a display was given: its moment and a digest of its pixels and palette.
struct Shown {
  int64_t atNs;
  size_t digest;
  friend bool operator==(const Shown&, const Shown&) = default;
};

size_t Digest(const Frame& frame) {
  std::string bytes(reinterpret_cast<const char*>(frame.pixels), size_t(frame.width) * size_t(frame.height));
  for (int i = 0; i < frame.paletteSize; ++i) {
    const Rgb6 c = (*frame.palette)[size_t(i)];
    bytes += {char(c.r), char(c.g), char(c.b)};
  }
  return std::hash<std::string>{}(bytes) ^ size_t(frame.mode);
}

// The headless display, with a user who asks to quit once the clock reaches `quitAtNs`; the
// frame of that moment is then not shown, as in the window.
class QuittingDisplay : public HeadlessDisplay {
 public:
  QuittingDisplay(std::vector<KeyEvent> keys, int64_t quitAtNs) : HeadlessDisplay(std::move(keys)), quitAtNs_(quitAtNs) {}
  void Present(const Frame& frame) override {
    if (frame.atNs >= quitAtNs_) quit_ = true;
    if (!quit_) HeadlessDisplay::Present(frame);
  }
  bool QuitRequested() override { return quit_; }

 private:
  int64_t quitAtNs_;
  bool quit_ = false;
};

TEST(RunFile, ARecordedRunPlaysAgainFrameForFrame) {
  const std::filesystem::path folder = TempFolder();
  const struct {
    const char* what;
    std::vector<KeyEvent> keys;
    int64_t quitAtNs;
  } runs[] = {
      // Shift ends the notice's pause and enters nothing; F1 ends the closing scroller.
      {"keys", {{4'000'000'000, ""}, {16'000'000'000, ""}, {75'000'000'000, std::string("\0;", 2)}}, INT64_MAX},
      // The user quits during the title, with a key waiting that would end the ring effect.
      {"quit", {{20'000'000'000, "q"}}, 20'500'000'000},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const std::string path = (folder / (std::string(r.what) + ".run")).string();
    std::vector<Shown> recorded, replayed;
    int recordedStatus = -1;
    {
      QuittingDisplay user(r.keys, r.quitAtNs);
      user.SetFrameSink([&](const Frame& f) { recorded.push_back({f.atNs, Digest(f)}); });
      RunFileWriter writer(path, 12 * 360'000);
      RecordingDisplay recording(user, writer);
      MachineSettings settings;
      settings.clockAtStartHundredths = 12 * 360'000;
      Machine machine(recording, settings);
      recordedStatus = RunProgram(machine, RunDemo);
      recording.Finish(machine.Now());
      EXPECT_EQ(writer.Error(), "");
    }
    const RunRecord run = ReadRunFile(path);
    EXPECT_EQ(run.keys.size(), r.keys.size());
    EXPECT_EQ(run.quit, r.quitAtNs != INT64_MAX);
    HeadlessDisplay headless;
    headless.SetFrameSink([&](const Frame& f) { replayed.push_back({f.atNs, Digest(f)}); });
    ReplayDisplay replay(headless, run);
    MachineSettings settings;
    settings.clockAtStartHundredths = run.clockHundredths;
    Machine machine(replay, settings);
    EXPECT_EQ(RunProgram(machine, RunDemo), recordedStatus);
    ASSERT_GT(recorded.size(), 1000u);
    EXPECT_EQ(replayed.size(), recorded.size());
    EXPECT_TRUE(replayed == recorded);
    if (r.quitAtNs != INT64_MAX) {
      EXPECT_LT(recorded.back().atNs, r.quitAtNs);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gw
