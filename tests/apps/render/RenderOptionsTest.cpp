// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump-render's command line, tried as a new user would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "apps/render/RenderTestSupport.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;

// Runs the renderer as a child process with chosen command lines and checks what a user would
// meet: the exit status, the text on both streams and what is left on disk. The tests expect
// status 0 for success, 2 for a command line that is refused and 1 for an output that cannot be
// written. Most go through RunRender, with a ScratchDir as working directory where files matter;
// the progress test drives ChildProcess itself, because it has to read a terminal while the render
// is still running. Messages are counted by their newlines, so one without a final newline counts
// as no line.
int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST(RenderOptions, HelpAndVersion) {
  const ProcessResult help = RunRender({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--clock", "--key", "--scroller-frames", "--snapshots", "--timeline", "--fps", "--size",
                             "--native", "--from", "--to", "--constant-rate", "--crf", "--quiet", "--version", ".mkv", ".gif", "DIR/"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // Help wins over a value the checks would refuse, wherever it stands.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--fps", "0", "--help"}, {"--help", "--clock", "noon"}}) {
    const ProcessResult withBadValue = RunRender(args);
    EXPECT_EQ(withBadValue.status, 0) << withBadValue.err;
    // Equality with the plain --help text, not just a zero status, shows that the refused value
    // changes nothing in the output.
    EXPECT_EQ(withBadValue.out, help.out);
  }
  const ProcessResult version = RunRender({"--version"});
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the version itself open.
  EXPECT_EQ(version.out.rfind("gnarfelwump-render ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

// Each bad argument: status 2, one line on standard error naming the problem and pointing at
// --help, nothing on standard output, nothing written.
TEST(RenderOptions, BadArgumentsGiveOneLineAndStatusTwo) {
  // Rows about a bad value also carry --timeline or an output, so that the value is at fault and
  // not the lack of anything to write. Several sit just past a limit: 241 frames a second and key
  // 86400.000000001 are refused here, while 240 and 86400 are accepted in AcceptsTheWrittenForms.
  const struct {
    std::vector<std::string> args;
    const char* names;  // what the line must mention
  } cases[] = {
      {{"--bogus", "out.gif"}, "--bogus"},
      {{"--clock"}, "--clock"},
      {{"--clock", "25:00:00", "--timeline"}, "25:00:00"},
      {{"--clock", "12:60:00", "--timeline"}, "12:60:00"},
      {{"--clock", "12:00:60", "--timeline"}, "--clock"},
      {{"--clock", "noon", "--timeline"}, "noon"},
      {{"--clock", "12:00", "--timeline"}, "--clock"},
      {{"--clock", "12:00:00.", "--timeline"}, "--clock"},
      {{"--key", "-1", "--timeline"}, "--key"},
      {{"--key", "abc", "--timeline"}, "abc"},
      {{"--key", "1e3", "--timeline"}, "--key"},
      {{"--key", "nan", "--timeline"}, "--key"},
      {{"--key", "86400.000000001", "--timeline"}, "--key"},
      {{"--key", "99999999999999999999", "--timeline"}, "--key"},
      {{"--key", "", "--timeline"}, "--key"},
      {{"--key", ".", "--timeline"}, "--key"},
      {{"--scroller-frames", "-5", "--timeline"}, "--scroller-frames"},
      {{"--scroller-frames", "many", "--timeline"}, "--scroller-frames"},
      {{"--scroller-frames", "1000001", "--timeline"}, "--scroller-frames"},
      {{"--fps", "0", "out.gif"}, "--fps"},
      {{"--fps", "241", "out.gif"}, "--fps"},
      {{"--fps", "30.5", "out.gif"}, "--fps"},
      {{"--size", "0x0", "out.gif"}, "--size"},
      {{"--size", "641x480", "out.gif"}, "641x480"},
      {{"--size", "640", "out.gif"}, "--size"},
      {{"--size", "-640x480", "out.gif"}, "--size"},
      {{"--size", "640x480x2", "out.gif"}, "--size"},
      {{"--size", "16384x16384", "out.gif"}, "--size"},
      {{"--size", "640x480", "--native", "frames/"}, "--native"},
      {{"--from", "ringg", "a.mkv"}, "ringg"},
      {{"--to", "1e3", "a.mkv"}, "--to"},
      {{"--from", "10", "--to", "5", "a.mkv"}, "--to"},
      {{"--from", "5", "--timeline"}, "--from"},
      {{"--constant-rate", "a.gif"}, "--constant-rate"},
      {{"--constant-rate", "frames/"}, "--constant-rate"},
      {{"--crf", "20", "a.mkv"}, "--crf"},
      {{"--crf", "52", "a.mp4"}, "0 to 51"},
      {{"--crf", "64", "a.webm"}, "0 to 63"},
      {{"--crf", "-1", "a.mp4"}, "--crf"},
      {{"--crf", "1.5", "a.webm"}, "--crf"},
      {{"out.xyz"}, "out.xyz"},
      {{"movie"}, "movie"},
      {{""}, "OUTPUT"},
      {{"a.gif", "b.gif"}, "b.gif"},
      {{"--snapshots", ""}, "--snapshots"},
      {{}, "nothing to write"},
      {{"--quiet"}, "nothing to write"},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so a file left by one row cannot fail the next.
    ScratchDir dir;
    std::string shown;
    // The brackets keep an empty argument visible: {"--snapshots", ""} is shown as "[--snapshots]
    // [] ".
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    // Relative outputs such as out.gif would land in the scratch directory, where the listing
    // below finds them.
    const ProcessResult r = RunRender(c.args, {.cwd = dir.Path()});
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_EQ(Lines(r.err), 1) << shown << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << shown << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << shown << r.err;
    EXPECT_EQ(r.out, "") << shown;
    // The listing includes hidden files, so a leftover temporary file fails this too.
    EXPECT_TRUE(dir.Listing().empty()) << shown;
  }
}

// Pins the exact wording, where the table above asks only for a mention. The suggestions cover a
// dropped letter, a missing or extra final s, a longer name that starts with an option's, a
// shortened one, and a name with =value attached; --bogus is close to nothing and gets no
// suggestion.
TEST(RenderOptions, CommandLineSlipsInOurWords) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--clok", "12:00:00", "--timeline"}, "unknown option --clok; did you mean --clock?"},
      {{"--snapshot", "shots"}, "unknown option --snapshot; did you mean --snapshots?"},
      {{"--timeline", "--constant-rates"}, "unknown option --constant-rates; did you mean --constant-rate?"},
      {{"--timeline", "--native-size"}, "unknown option --native-size; did you mean --native?"},
      {{"--timeline", "--re"}, "unknown option --re; did you mean --replay?"},
      {{"--timeline", "--from-scene=ring"}, "unknown option --from-scene=ring; did you mean --from?"},
      {{"--timeline", "--bogus"}, "unknown option --bogus"},
      // A slip is told before a value that it made wrong, or that is wrong as well.
      {{"--fps", "0", "--bogus"}, "unknown option --bogus"},
      {{"a.gif", "b.gif", "--crf", "x", "--key", "x"}, "unexpected argument 'b.gif'"},
      {{"a.gif", "b.gif"}, "unexpected argument 'b.gif'"},
      {{"--timeline", "--clock"}, "--clock wants a value (HH:MM:SS[.cc])"},
      {{"--timeline", "--fps", "5", "--fps", "6"}, "--fps can be given only once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProcessResult r = RunRender(c.args);
    EXPECT_EQ(r.status, 2);
    // Comparing all of standard error also proves that there is one message and no more: with
    // "a.gif b.gif --crf x --key x" the two bad values go unmentioned.
    EXPECT_EQ(r.err, "gnarfelwump-render: " + c.line + " (see --help)\n");
  }
}

// Covers a one-digit hour, a fraction of one or two digits, a key without a leading zero, a
// repeated --key and the upper limits themselves.
TEST(RenderOptions, AcceptsTheWrittenForms) {
  const std::vector<std::vector<std::string>> good = {
      {"--clock", "00:00:00"},      {"--clock", "23:59:59.99"}, {"--clock", "7:05:09"},
      {"--clock", "12:00:00.5"},
      {"--key", "0"},               {"--key", "1.5", "--key", "2"}, {"--key", ".25"},
      {"--key", "86400"},           {"--scroller-frames", "0"}, {"--fps", "240"},
  };
  for (const auto& args : good) {
    // A key early on keeps each run short.
    std::vector<std::string> all = args;
    // Relies on --key being repeatable and on keys not having to be in order: one row becomes
    // --key 1.5 --key 2 --key 1. With --timeline alone there is something to write but no file.
    all.insert(all.end(), {"--key", "1", "--timeline"});
    const ProcessResult r = RunRender(all);
    EXPECT_EQ(r.status, 0) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// Faults of the environment: status 1, one line naming the output, nothing left behind.
TEST(RenderOptions, UnwritableOutputsGiveOneLineAndStatusOne) {
  ScratchDir dir;
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // render starts. It stands where a folder is wanted, and the folder taken.gif below stands where
  // a file is wanted.
  std::ofstream(dir / "plain-file") << "x";
  fs::create_directory(dir / "taken.gif");
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"--clock", "12:00:00", "missing/out.gif"}, "missing/out.gif"},
      {{"--clock", "12:00:00", "missing/frames/"}, "missing/frames"},
      {{"--clock", "12:00:00", "--snapshots", "missing/snaps"}, "missing/snaps"},
      {{"--clock", "12:00:00", "--snapshots", "plain-file"}, "plain-file"},
      {{"--clock", "12:00:00", "plain-file/"}, "plain-file"},
      {{"--clock", "12:00:00", "taken.gif"}, "taken.gif"},
      {{"--clock", "12:00:00", "--snapshots", "/dev/full"}, "/dev/full"},
      {{"--clock", "12:00:00", "/dev/full/"}, "/dev/full"},
  };
  // Taken after the obstacles are in place, because all cases share this directory and each must
  // leave exactly this list. It also shows that the folder "missing" is not created on the way.
  const std::vector<std::string> before = dir.Listing();
  for (const auto& c : cases) {
    const ProcessResult r = RunRender(c.args, {.cwd = dir.Path()});
    EXPECT_EQ(r.status, 1) << c.names << r.err;
    EXPECT_EQ(Lines(r.err), 1) << c.names << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_EQ(dir.Listing(), before) << c.names;
  }
}

TEST(RenderOptions, ReadOnlyDirectoryGivesStatusOne) {
  ScratchDir dir;
  fs::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0555);
  // Root writes anywhere; /proc refuses new files to everyone.
  const bool lockHolds = ::access((dir / "locked").c_str(), W_OK) != 0;
  // When the mode bits do not stop this user, the test moves to /proc so that the writes still
  // fail.
  const fs::path folder = lockHolds ? dir / "locked" : fs::path("/proc");
  for (const char* name : {"out.gif", "frames/", "snaps"}) {
    // "snaps" is passed as the value of --snapshots; the other two names are outputs, a GIF and a
    // folder of frames.
    const bool snapshots = std::string(name) == "snaps";
    std::vector<std::string> args{"--clock", "12:00:00"};
    if (snapshots) args.push_back("--snapshots");
    args.push_back((folder / name).string());
    const ProcessResult r = RunRender(args);
    EXPECT_EQ(r.status, 1) << name << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(folder.string()), std::string::npos) << r.err;
  }
  // Only the locked folder can be checked for emptiness, since /proc has entries of its own.
  if (lockHolds) {
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
  }
}

TEST(RenderOptions, TimelineToAFullDeviceIsAFailure) {
  // /dev/full opens normally but fails writes with "no space left". A short timeline may sit in a
  // buffer until it is flushed, so the render has to notice a failure that late as well.
  const ProcessResult r = RunRender(ShortRun({"--timeline"}), {.stdoutFile = "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("timeline"), std::string::npos) << r.err;
}

// Frames only sample the run: the rate changes no scene's start or end.
TEST(RenderOptions, FrameRateDoesNotChangeTheRun) {
  // 1 and 240 are the two ends of the accepted range; 0 and 241 are refused above.
  const ProcessResult slow = RunRender(ShortRun({"--fps", "1", "--timeline"}));
  const ProcessResult fast = RunRender(ShortRun({"--fps", "240", "--timeline"}));
  ASSERT_EQ(slow.status, 0);
  // Makes sure that the run got as far as the ring, so the comparison below is not between two
  // empty texts.
  EXPECT_NE(slow.out.find("ring "), std::string::npos) << slow.out;
  EXPECT_EQ(slow.out, fast.out);
}

// The closing scroller ends once it has drawn N frames (about 33 a second).
TEST(RenderOptions, ScrollerFramesEndTheScroller) {
  // 66 frames at about 33 a second take 2 seconds, hence 1.5 to 2.5; with 0 frames the scene must
  // end almost at once.
  for (const auto& [frames, shortest, longest] : {std::tuple{"0", 0.0, 0.05}, {"66", 1.5, 2.5}}) {
    // ShortRun is not used here, because its key ends the program before the closing scroller.
    const ProcessResult r = RunRender({"--clock", "12:00:00", "--scroller-frames", frames, "--timeline"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Reads name, start and end, in seconds, from the scroller's line. If there is no such line,
    // substr throws and the test fails.
    std::istringstream in(r.out.substr(r.out.find("scroller ")));
    std::string name;
    double start = 0, end = 0;
    in >> name >> start >> end;
    EXPECT_GE(end - start, shortest) << frames;
    EXPECT_LE(end - start, longest) << frames;
  }
}

// Keys come only from the arguments: whatever arrives on standard input changes nothing.
TEST(RenderOptions, StandardInputIsIgnored) {
  ScratchDir dir;
  // 4 MiB, filled below from a fixed seed so that every run gets the same bytes.
  std::string noise(4 << 20, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    // Takes the top byte, because the low bits of such a generator repeat after very few steps.
    c = char(state >> 24);
  }
  std::ofstream(dir / "noise", std::ios::binary) << noise;
  const ProcessResult quiet = RunRender(ShortRun({"--timeline"}));
  const ProcessResult noisy = RunRender(ShortRun({"--timeline"}), {.stdinFile = (dir / "noise").string()});
  EXPECT_EQ(noisy.status, 0);
  EXPECT_EQ(noisy.err, "");
  EXPECT_EQ(noisy.out, quiet.out);
  // Without this, two runs that both printed nothing would pass as equal.
  EXPECT_FALSE(quiet.out.empty());
}

// On a terminal: the bar, rewritten in place, then one closing line; --quiet: nothing.
TEST(RenderOptions, ProgressBarAndClosingLineOnlyOnATerminal) {
  // Worked out in this process at 10 frames a second, so it must match the --fps 10 passed below.
  const int64_t frames = ShortRunFigures(10).frames;
  for (const bool quiet : {false, true}) {
    // A pseudo-terminal stands in for the user's. O_NOCTTY keeps it from becoming the test's own
    // controlling terminal, and grantpt and unlockpt must come before the other end is opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // Copied into a string at once, since ptsname returns a buffer that a later call may
    // overwrite.
    const std::string terminal = ::ptsname(master);
    std::vector<std::string> args = ShortRun({"--fps", "10", "--size", "320x240", "--snapshots", "S", "run.mkv"});
    if (quiet) args.push_back("--quiet");
    ScratchDir dir;
    // Started without waiting: the terminal holds only a limited amount of unread text, and a
    // render that filled it would block unless the loop below kept reading.
    ChildProcess render(RenderArgv(args), {.cwd = dir.Path(), .stderrFile = terminal});
    std::string shown;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO once the render has closed the terminal
      shown.append(buffer, size_t(n));
    }
    // Comes after the loop, when the terminal has reported its end, and collects the exit status.
    const ProcessResult r = render.Finish();
    ::close(master);
    EXPECT_EQ(r.status, 0);
    if (quiet) {
      EXPECT_EQ(shown, "");
      continue;
    }
    // The run's length is known from the start: the bar counts to the frames the file holds.
    EXPECT_NE(shown.find("/" + std::to_string(frames) + " frames"), std::string::npos) << shown;
    // The bar is labelled with the scene's name, padded with spaces: six letters and four spaces
    // for notice.
    EXPECT_NE(shown.find("notice    ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("%"), std::string::npos) << shown;
    // The bar is cleared, then one line (the terminal turns \n into \r\n) says what was written.
    const size_t cleared = shown.rfind("\r\033[K");
    // The sequence is a carriage return and the terminal's "erase to end of line", four bytes in
    // all, which is why the closing line starts at cleared + 4. The last occurrence is wanted, and
    // a missing one must stop the test before that sum.
    ASSERT_NE(cleared, std::string::npos) << shown;
    const std::string closing = shown.substr(cleared + 4);
    EXPECT_EQ(closing.rfind("gnarfelwump-render: wrote 'run.mkv': " + std::to_string(frames) + " frames, 320x240, ", 0), 0u)
        << closing;
    // The folder is new in this scratch directory, so its entries are just this run's snapshots.
    const auto snapshots = std::distance(fs::directory_iterator(dir / "S"), fs::directory_iterator());
    EXPECT_NE(closing.find(", " + std::to_string(snapshots) + " snapshots in 'S'; "), std::string::npos) << closing;
    // The first newline is also the last character, so nothing follows the closing line.
    EXPECT_EQ(closing.find('\n'), closing.size() - 1) << closing;
  }
}

// A new run's snapshots replace those an earlier run left in the folder; nothing else there is
// touched.
TEST(RenderOptions, SnapshotsReplaceOnlyAnEarlierRunsSnapshots) {
  ScratchDir dir;
  fs::create_directory(dir / "S");
  // Names with a snapshot's form: two digits, a hyphen, a scene's name and .png. The number need
  // not fit the scene, as 99-ring.png shows.
  const char* stale[] = {"07-starfield.png", "08-scroller.png", "99-ring.png"};
  // Near misses that must survive: an unrelated name, a scene that does not exist, one digit,
  // letters for digits, and a further ending.
  const char* others[] = {"notes.txt", "08-scrollers.png", "8-scroller.png", "xx-ring.png", "01-notice.png.bak"};
  for (const char* name : stale) std::ofstream(dir / ("S/" + std::string(name))) << "old";
  for (const char* name : others) std::ofstream(dir / ("S/" + std::string(name))) << "keep";
  const ProcessResult r = RunRender(ShortRun({"--snapshots", "S"}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The short run ends in the ring effect: five snapshots, the earlier run's later ones gone.
  for (const char* name : stale) EXPECT_FALSE(fs::exists(dir / ("S/" + std::string(name)))) << name;
  // Comparing the contents shows that the files were not rewritten, which their mere presence
  // would not.
  for (const char* name : others) EXPECT_EQ(ReadBytes(dir / ("S/" + std::string(name))), "keep") << name;
  for (const char* name : {"01-notice.png", "02-loading.png", "03-title.png", "04-face.png", "05-ring.png"}) {
    // Colour type 3 is PNG's indexed form, with a palette.
    EXPECT_EQ(ReadPng(dir / ("S/" + std::string(name))).colourType, 3) << name;
  }
}

}  // namespace
}  // namespace gw::test
