// SPDX-License-Identifier: GPL-2.0-or-later
// Run files: what the parser refuses and where, the writer's lines read back, and a run recorded
// on one display played again on another, frame for frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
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
constexpr int64_t kNoon = 12 * 360'000;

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
      // Every moment within a day, as the render's --key.
      {kHead + "key 99999999999999999999 20\nend 10\n", 3, "a moment past a day of virtual time (86400000000000 nanoseconds)"},
      {kHead + "key 86400000000001 20\nend 86400000000001\n", 3,
       "a moment past a day of virtual time (86400000000000 nanoseconds)"},
      {kHead + "quit 999999999999999999\n", 3, "a moment past a day of virtual time (86400000000000 nanoseconds)"},
      {kHead + "key 10 4A\nend 10\n", 3, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'"},
      {kHead + "key 20 20\nkey 10 20\nend 30\n", 4, "the key is earlier than the one before it"},
      {kHead + "key 20 20\nend 10\n", 4, "the run ends before its last key"},
      {kHead + "key 20 20\nend 30\nkey 40 20\n", 5, "a line after the run's end"},
      {kHead + "key 20 20\n\nend 30\n", 4, "an empty line; expected a 'key', 'end' or 'quit' line"},
      {"gnarfelwump-run 1\x1b[2J\nclock 12:00:00.00\nend 0\n", 1,
       "a run file of version '1\\e[2J', which this program does not read (it reads version 1)"},
      {"gnarfelwump-run 1\n", 1, "the file ends after its first line, before the clock at start (the recording was cut short)"},
      {kHead + "pause 20\nend 30\n", 3, "expected a 'key', 'end' or 'quit' line"},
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

TEST(RunFile, ReadsWhatEditorsOnOtherSystemsWrite) {
  const std::string plain = kHead + "key 20 20\nquit 30\n";
  for (const std::string& text :
       {"\xEF\xBB\xBF" + plain, std::string("gnarfelwump-run 1\r\nclock 12:00:00.00\r\nkey 20 20\r\nquit 30\r\n"),
        std::string("gnarfelwump-run 1 \nclock 12:00:00.00\t\nkey 20 20  \nquit 30 \n"), plain + "\n\r\n  \n"}) {
    SCOPED_TRACE(text);
    const RunRecord run = ParseRunFile(text);
    ASSERT_EQ(run.keys.size(), 1u);
    EXPECT_EQ(run.keys[0].atNs, 20);
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.endNs, 30);
    EXPECT_EQ(run.endLine, 4);
    EXPECT_EQ(run.cutShortAfter, 0);
  }
}

// A file that stops without its end (a crash, a power loss) keeps the keys of its whole lines
// and ends as a quit at the last one's moment. A last line without its end of line may be torn
// ('end 2725' of 'end 27250000000'), whatever it says, and is not played.
TEST(RunFile, ACutShortFileKeepsItsWholeLinesAndEndsAtTheLast) {
  const struct {
    std::string text;
    size_t keys;
    int after;
    int torn;
    int64_t endNs;
  } cases[] = {
      {kHead, 0, 2, 0, 0},
      {kHead + "key 20 20\n", 1, 3, 0, 20},
      {kHead + "key 20 20\nkey 30 20\n", 2, 4, 0, 30},
      {kHead + "key 20 20\nkey 3", 1, 3, 4, 20},
      {kHead + "key 20 20\nkey 3000 2", 1, 3, 4, 20},
      {kHead + "key 20 20\nend 2", 1, 3, 4, 20},
      {kHead + "key 20 20\nend", 1, 3, 4, 20},
      {kHead + "key 20 20\nquit 30", 1, 3, 4, 20},
      {kHead + "key 20 20\nwhat", 1, 3, 4, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RunRecord run = ParseRunFile(c.text);
    EXPECT_EQ(run.keys.size(), c.keys);
    EXPECT_EQ(run.cutShortAfter, c.after);
    EXPECT_EQ(run.tornLine, c.torn);
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.endNs, c.endNs);
    const std::string torn = c.torn ? "; line " + std::to_string(c.torn) + " has no end of line and is not played" : "";
    EXPECT_EQ(CutShortWarning("a\nb.run", run),
              "a\\nb.run stops after line " + std::to_string(c.after) +
                  " without its 'end' or 'quit' line (the recording was cut short" + torn +
                  "): it plays as far as that and ends there, at " +
                  (c.endNs == 0 ? "0.000000000" : "0.0000000" + std::to_string(c.endNs)) + " s, as a quit would");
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

TEST(RunFile, GoingBackLeavesTheFileWithTheKeysOfTheRunFinallyPlayed) {
  const std::filesystem::path path = TempFolder() / "run.txt";
  RunFileWriter writer(path.string(), 12 * 360'000, false);
  const std::filesystem::path recording = path.string() + ".recording";
  writer.Key({1'000'000'000, "a"});
  writer.Key({9'000'000'000, "b"});
  writer.Key({12'000'000'000, "c"});
  // Back to 5 s: the keys before stay, the later ones go, the new ones follow.
  writer.RestartKeys({{1'000'000'000, "a"}});
  writer.Key({6'000'000'000, "d"});
  EXPECT_EQ(Contents(recording), "gnarfelwump-run 1\nclock 12:00:00.00\nkey 1000000000 61\nkey 6000000000 64\n");
  // Back to the start.
  writer.RestartKeys({});
  writer.End(3'000'000'000, true);
  EXPECT_EQ(writer.Error(), "");
  EXPECT_EQ(Contents(path), "gnarfelwump-run 1\nclock 12:00:00.00\nquit 3000000000\n");
}

TEST(RunFile, EachLineIsInTheFileAsSoonAsItIsWrittenAndReadsBack) {
  const std::filesystem::path folder = TempFolder();
  const std::filesystem::path path = folder / "run.txt";
  {
    RunFileWriter writer(path.string(), 4'522'669, false);
    writer.Key({1'500'000'000, " "});
    // Into FILE.recording while the run goes; FILE only once it is complete.
    EXPECT_EQ(Contents(folder / "run.txt.recording"), "gnarfelwump-run 1\nclock 12:33:46.69\nkey 1500000000 20\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.Key({1'600'000'000, ""});
    writer.Key({1'700'000'000, std::string("\0\x85", 2)});
    writer.End(2'000'000'000, false);
    EXPECT_EQ(writer.Error(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "run.txt.recording"));
  }
  const RunRecord run = ReadRunFile(path.string());
  EXPECT_EQ(run.clockHundredths, 4'522'669);
  ASSERT_EQ(run.keys.size(), 3u);
  EXPECT_EQ(run.keys[1].code, "");
  EXPECT_EQ(run.keys[2].code, std::string("\0\x85", 2));
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.endNs, 2'000'000'000);
  // A file that cannot be made, or read, is named with the reason.
  EXPECT_THROW(RunFileWriter((folder / "no" / "run.txt").string(), 0, false), std::runtime_error);
  try {
    ReadRunFile((folder / "missing.txt").string());
    ADD_FAILURE() << "read a missing file";
  } catch (const RunFileError& e) {
    EXPECT_EQ(Describe("missing.txt", e), "cannot read the run file missing.txt: No such file or directory");
  }
  std::filesystem::remove_all(folder);
}

// An existing run file is replaced only when asked; one that appears while the run plays is
// never replaced without being asked either; a recording that never ended leaves nothing.
// A write that fails (here a file-size limit, as a full disk would) is told at once, once; what
// was written stays in FILE.recording, with its torn last line, and reads as a run cut short.
TEST(RunFile, ARecordingWhoseWriteFailsIsKeptAndToldAtOnce) {
  const std::filesystem::path folder = TempFolder();
  const std::string path = (folder / "run.txt").string();
  std::vector<std::string> told;
  {
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit limit{}, was{};
    getrlimit(RLIMIT_FSIZE, &was);
    limit = was;
    limit.rlim_cur = 60;  // the header (36 bytes), one key line (18) and a part of the next
    setrlimit(RLIMIT_FSIZE, &limit);
    RunFileWriter writer(path, kNoon, false);
    writer.OnFirstError(
        [&told](const std::string& message, const std::string& reason) { told.push_back(reason + " | " + message); });
    writer.Key({1'500'000'000, " "});
    EXPECT_TRUE(told.empty());
    writer.Key({1'600'000'000, " "});
    writer.Key({1'700'000'000, " "});
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &before, nullptr);
    writer.End(2'000'000'000, true);
    EXPECT_EQ(writer.Error(), "cannot write the run file " + path +
                                  ".recording: File too large; the run as far as it "
                                  "was written is kept in " +
                                  path + ".recording (--replay plays it)");
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "File too large | cannot write the run file " + path +
                         ".recording: File too large; the run goes on unrecorded, and what was written stays there");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Contents(path + ".recording"), "gnarfelwump-run 1\nclock 12:00:00.00\nkey 1500000000 20\nkey 16");
  const RunRecord run = ReadRunFile(path + ".recording");
  EXPECT_EQ(run.keys.size(), 1u);
  EXPECT_EQ(run.tornLine, 4);
  EXPECT_EQ(run.endNs, 1'500'000'000);
  std::filesystem::remove_all(folder);
}

TEST(RunFile, ARecordingNeverReplacesAFileUnasked) {
  const std::filesystem::path folder = TempFolder();
  const std::string path = (folder / "mine.run").string(), temp = path + ".recording";
  const std::string earlier = kHead + "end 5\n";
  std::ofstream(path) << earlier;
  EXPECT_THROW(RunFileWriter(path, 0, false), RunFileExists);
  EXPECT_EQ(Contents(path), earlier);
  { RunFileWriter started(path, 0, true); }  // the run could not start
  EXPECT_EQ(Contents(path), earlier);
  EXPECT_FALSE(std::filesystem::exists(temp));
  {
    RunFileWriter writer(path, kNoon, true);
    writer.End(7, true);
    EXPECT_EQ(writer.Error(), "");
  }
  EXPECT_EQ(Contents(path), kHead + "quit 7\n");
  // Through a link the file is replaced and the link stays.
  std::filesystem::create_symlink("mine.run", folder / "link.run");
  {
    RunFileWriter writer((folder / "link.run").string(), kNoon, true);
    writer.End(9, false);
    EXPECT_EQ(writer.Error(), "");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.run"));
  EXPECT_EQ(Contents(path), kHead + "end 9\n");
  // Appeared meanwhile: the run stays in FILE.recording, and the message says so.
  const std::string other = (folder / "other.run").string();
  {
    RunFileWriter writer(other, kNoon, false);
    std::ofstream(other) << earlier;
    writer.End(3, false);
    EXPECT_EQ(writer.Error(), "the run is kept in " + other + ".recording: " + other +
                                  " appeared while it played (--force replaces it)");
  }
  EXPECT_EQ(Contents(other), earlier);
  EXPECT_EQ(Contents(other + ".recording"), kHead + "end 3\n");
  // Another recording into the same file, or one that was cut short, is never overwritten.
  try {
    RunFileWriter writer(other, 0, true);
    ADD_FAILURE() << "wrote over a recording";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(other + ".recording is there already"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contents(other + ".recording"), kHead + "end 3\n");
  std::filesystem::remove_all(folder);
}

// A replay that does not end where its file says is refused on its last line.
TEST(RunFile, AReplayMustEndWhereItsFileSays) {
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      // No key: the closing scroller would wait for ever.
      {kHead + "end 0\n", "the run goes on past its recorded end at 0.000000000 s"},
      {kHead + "key 1000000000 20\nend 40000000000\n", "the run ended by itself at "},
      {kHead + "key 1000000000 20\nquit 40000000000\n", "the run ended by itself at "},
      {kHead + "key 1000000000 20\nkey 30000000000 20\nquit 30000000000\n", "with 1 of its keys still to come"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RunRecord run = ParseRunFile(c.text);
    HeadlessDisplay headless;
    ReplayDisplay replay(headless, run);
    MachineSettings settings;
    Machine machine(replay, settings);
    try {
      RunProgram(machine, RunDemo);
      replay.CheckEnd(machine.Now());
      ADD_FAILURE() << "played";
    } catch (const RunFileError& e) {
      EXPECT_EQ(e.line, run.endLine);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// The frames a replay of `text` shows, to the end of the run.
std::vector<int64_t> ReplayedMoments(const std::string& text) {
  const RunRecord run = ParseRunFile(text);
  HeadlessDisplay headless;
  std::vector<int64_t> moments;
  headless.SetFrameSink([&](const Frame& f) { moments.push_back(f.atNs); });
  ReplayDisplay replay(headless, run);
  MachineSettings settings;
  settings.clockAtStartHundredths = run.clockHundredths;
  Machine machine(replay, settings);
  EXPECT_EQ(RunProgram(machine, RunDemo), 0);
  replay.CheckEnd(machine.Now());
  return moments;
}

// A recording cut short after a Shift in the closing message (which ends nothing) ends where
// its last line is, as the same file with its quit line does, instead of scrolling for ever.
TEST(RunFile, ACutShortRunEndsAsAQuitAtItsLastLine) {
  const std::string keys = kHead + "key 1000000000 -\nkey 200000000000 -\n";
  const std::vector<int64_t> cut = ReplayedMoments(keys);
  ASSERT_FALSE(cut.empty());
  EXPECT_LE(cut.back(), 200'000'000'000);
  EXPECT_GT(cut.back(), 199'900'000'000);
  EXPECT_EQ(cut, ReplayedMoments(keys + "quit 200000000000\n"));
  // Torn in its end line, and with no key at all: the start is its last line's moment.
  EXPECT_EQ(ReplayedMoments(keys + "end 2725"), cut);
  EXPECT_EQ(ReplayedMoments(kHead), std::vector<int64_t>{0});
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
      RunFileWriter writer(path, 12 * 360'000, false);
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
