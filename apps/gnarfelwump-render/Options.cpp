// SPDX-License-Identifier: GPL-2.0-or-later
#include "Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/ClockOption.h"
#include "common/MomentOption.h"
#include "common/CommandLine.h"
#include "driver/RunDemo.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/VideoWriter.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

namespace {

// Turns the render's command line into one RenderRequest, or into a status to exit with. CLI11
// delivers most values as plain text, which is then checked in a fixed order. The kind of output
// is settled first, because the default rate and size, the encoder's limits and the quality range
// all depend on it. Defaults are stored before the options that may replace them. The first
// problem writes its line on standard error and returns with the request still empty.
constexpr int64_t kMostScrollerFrames = 1'000'000;  // about eight hours of scroller
constexpr int64_t kMostFps = 240;
constexpr int kLargestSide = 8192;

// An empty text is not a number, so an option given an empty value is refused like any other bad
// one.
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The gw:: is needed: inside this unnamed namespace the plain name finds only this one-argument
// function, which hides the shared one.
int UsageError(const std::string& problem) { return gw::UsageError("gnarfelwump-render", problem); }

std::string Not(const std::string& text) { return ", not '" + text + "'"; }

// A whole number of plain digits (no sign, no spaces) within min..max.
std::optional<int64_t> ParseWhole(std::string_view text, int64_t min, int64_t max) {
  if (!Digits(text)) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too long for int64_t comes back from from_chars as an error, so it is refused and not
  // wrapped into the range.
  if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// "WxH": two even numbers from 2 to 8192.
std::optional<FrameSize> ParseSize(std::string_view text) {
  // The split is at the first x of either case. In "640x480x2" the height becomes "480x2", which
  // fails as not all digits.
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> w = ParseWhole(text.substr(0, x), 2, kLargestSide);
  const std::optional<int64_t> h = ParseWhole(text.substr(x + 1), 2, kLargestSide);
  if (!w || !h || *w % 2 != 0 || *h % 2 != 0) return std::nullopt;
  return FrameSize{int(*w), int(*h)};
}

}  // namespace

// Since the first problem found ends the work, the order of the checks decides which message a
// command line with several mistakes gets.
ParsedOptions ParseOptions(int argc, char** argv) {
  CLI::App app{"Plays the Gnarfelwump demo headless on the virtual clock of its reference PC and writes "
               "what it shows: a video, an animated GIF or one PNG per frame, the screen at the end of every "
               "scene, and a timeline. The same --clock and --key arguments always give the same pictures.",
               "gnarfelwump-render"};
  app.footer(
      "OUTPUT:\n"
      "  DIR/        one PNG per frame: DIR/frame-000001.png, ..., 1280x960 as the video\n"
      "              (--native: indexed, at the screen's own sizes)\n"
      "  NAME.gif    animated GIF, 35 frames a second, 640x480\n"
      "  NAME.mkv    lossless FFV1 video, for archiving\n"
      "  NAME.mp4    H.264 video that plays in browsers\n"
      "  NAME.webm   VP9 video\n"
      "  NAME.avi    Motion JPEG video, for older players and editors\n"
      "  Video is 70 frames a second, 1280x960, encoded in the render; .mkv, .mp4 and .webm store a\n"
      "  repeated frame once (--constant-rate: every frame).\n"
      "SCENE: notice, loading, title, face, ring, figure, starfield or scroller.\n"
      "OUTPUT may be left out when --snapshots or --timeline is given.");
  // The options are bound to these by reference and filled during the parse. Numbers stay text so
  // that the parsers used below judge their range and word the refusal.
  std::string output, clockText, scrollerText, fpsText, sizeText, snapshots, replayPath, fromText, toText, crfText;
  std::vector<std::string> keyTexts;
  bool timeline = false, quiet = false, native = false, constantRate = false;
  app.add_option("OUTPUT", output, "what to write (see below)");
  app.add_option("--clock", clockText, "the time of day the PC's clock shows at start (default: now)")
      ->type_name("HH:MM:SS[.cc]");
  // Without allow_extra_args(false) an option that fills a vector would go on taking the arguments
  // after its value, OUTPUT among them.
  app.add_option("--key", keyTexts, "a key goes down at this moment of virtual time (repeatable)")
      ->type_name("SECONDS")
      ->allow_extra_args(false);
  app.add_option("--scroller-frames", scrollerText,
                 "a key goes down once the closing scroller has drawn N frames (default " +
                     std::to_string(kScrollerFramesPerPass) + ": one pass of its text)")
      ->type_name("N");
  app.add_option("--snapshots", snapshots, "write the screen at the end of every scene into DIR as NN-name.png")
      ->type_name("DIR");
  app.add_option("--replay", replayPath, "play the keys and clock of a run file recorded by the player")
      ->type_name("FILE");
  app.add_flag("--timeline", timeline, "print each scene's name, start and end in virtual seconds");
  app.add_option("--fps", fpsText, "frames a second of virtual time, 1 to 240 (default 70; GIF 35)")->type_name("N");
  app.add_option("--size", sizeText,
                 "picture size of every output, snapshots included: two even numbers (default 1280x960; GIF 640x480; "
                 "snapshots native); video at most 4096x3072 pixels in all, .mkv at least 6x4")
      ->type_name("WxH");
  app.add_flag("--native", native, "PNG frames and snapshots at the screen's own sizes, indexed (the default for snapshots)");
  app.add_option("--from", fromText,
                 "OUTPUT starts at this moment of virtual time, or where this scene starts (the run itself is whole)")
      ->type_name("SECONDS|SCENE");
  app.add_option("--to", toText, "OUTPUT ends at this moment of virtual time, or where this scene ends")
      ->type_name("SECONDS|SCENE");
  app.add_flag("--constant-rate", constantRate,
               "video: store every frame, repeats included (by default a repeat lengthens the frame before it)");
  app.add_option("--crf", crfText,
                 "quality of .mp4 (0 to 51, default 16) and .webm (0 to 63, default 24): lower is better and larger")
      ->type_name("N");
  app.add_flag("--quiet", quiet, "no progress bar and no closing line on standard error");
  app.set_version_flag("--version", std::string("gnarfelwump-render ") + GNARF_VERSION);

  ParsedOptions parsed;
  // --help and --version also end here, with status 0 once their text is written, so an empty
  // request does not by itself mean an error.
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv, "gnarfelwump-render")) {
    parsed.status = *status;
    return parsed;
  }
  parsed.quiet = quiet;

  RenderRequest r;
  const std::optional<OutputKind> kind = OutputKindOf(output);
  // An OUTPUT left out and one given as "" both leave the string empty; only the count tells them
  // apart, and only the second is an error.
  if (!kind || (app.count("OUTPUT") > 0 && output.empty())) {
    parsed.status = UsageError("cannot tell what to write to '" + output +
                               "': OUTPUT ends in / (PNG frames), .gif, .mkv, .mp4, .webm or .avi");
    return parsed;
  }
  r.kind = *kind;
  r.output = output;
  if (app.count("--snapshots") > 0) {
    if (snapshots.empty()) {
      parsed.status = UsageError("--snapshots wants a directory");
      return parsed;
    }
    r.snapshots = snapshots;
  }
  r.timeline = timeline;
  // The timeline alone is enough to go on, as are snapshots alone; OUTPUT is not required with
  // either.
  if (r.kind == OutputKind::None && !r.snapshots && !r.timeline) {
    parsed.status = UsageError("nothing to write: give OUTPUT, --snapshots DIR or --timeline");
    return parsed;
  }

  // The host's time is only the fallback. A run file or --clock replaces it further down, and the
  // two cannot compete because --replay refuses --clock.
  r.clockHundredths = LocalTimeHundredths();
  if (app.count("--replay") > 0) {
    // The run file would silently win or lose against these, so giving either of them with it is
    // refused before the file is opened.
    for (const char* option : {"--clock", "--key", "--scroller-frames"}) {
      if (app.count(option) > 0) {
        parsed.status = UsageError(std::string(option) + " cannot be given with --replay: the run file holds the clock and keys");
        return parsed;
      }
    }
    try {
      r.replay = ReadRunFile(replayPath);
    } catch (const RunFileError& e) {
      // Ctrl+C while the file (a FIFO) is still being opened or read is an interruption.
      if (const int signal = StopSignal(); signal != 0) {
        std::fprintf(stderr, "gnarfelwump-render: interrupted by %s; nothing was written\n", SignalName(signal).c_str());
        // This follows the shell's convention for a program ended by a signal: SIGINT is number 2,
        // so Ctrl+C gives 130.
        parsed.status = 128 + signal;
        return parsed;
      }
      std::fprintf(stderr, "gnarfelwump-render: %s\n", Describe(replayPath, e).c_str());
      parsed.status = 2;
      return parsed;
    }
    // A recording that was cut short is still played; this only warns and the request goes on
    // being filled.
    if (r.replay->cutShortAfter > 0) {
      std::fprintf(stderr, "gnarfelwump-render: warning: %s\n", CutShortWarning(replayPath, *r.replay).c_str());
    }
    r.replayPath = replayPath;
    r.clockHundredths = r.replay->clockHundredths;
  }
  if (app.count("--clock") > 0) {
    const std::optional<int64_t> clock = ParseClock(clockText);
    if (!clock) {
      parsed.status = UsageError(ClockProblem(clockText));
      return parsed;
    }
    r.clockHundredths = *clock;
  }
  // Key moments are stored in the order they were typed; nothing here sorts them or drops
  // duplicates.
  for (const std::string& text : keyTexts) {
    const std::optional<int64_t> ns = ParseSeconds(text);
    if (!ns) {
      parsed.status = UsageError("--key wants seconds of virtual time from 0 to 86400, like 1.5" + Not(text));
      return parsed;
    }
    r.keysNs.push_back(*ns);
  }
  // The options that take a whole number within fixed bounds, checked in this order.
  r.fps = DefaultFps(r.kind);
  // Each row refers to the text the parse filled in, and its lambda writes into r by reference, so
  // the table is only good while both are alive. A new whole-number option with fixed bounds needs
  // just another row.
  const struct {
    const char* name;
    const std::string& text;
    int64_t least, most;
    std::function<void(int64_t)> store;
  } wholeOptions[] = {
      {"--scroller-frames", scrollerText, 0, kMostScrollerFrames, [&r](int64_t n) { r.scrollerFrames = n; }},
      {"--fps", fpsText, 1, kMostFps, [&r](int64_t n) { r.fps = int(n); }},
  };
  for (const auto& option : wholeOptions) {
    // An option that was not given is skipped, which leaves the default already in the request.
    if (app.count(option.name) == 0) continue;
    const std::optional<int64_t> n = ParseWhole(option.text, option.least, option.most);
    if (!n) {
      parsed.status = UsageError(std::string(option.name) + " wants a whole number from " + std::to_string(option.least) +
                                 " to " + std::to_string(option.most) + Not(option.text));
      return parsed;
    }
    option.store(*n);
  }
  r.size = DefaultSize(r.kind);
  if (app.count("--size") > 0) {
    const std::optional<FrameSize> size = ParseSize(sizeText);
    if (!size) {
      parsed.status = UsageError("--size wants WIDTHxHEIGHT, two even numbers from 2 to 8192 like 1280x960" +
                                 Not(sizeText));
      return parsed;
    }
    r.size = *size;
    // Set only when --size is given; otherwise snapshots keep the screen's own sizes even though
    // r.size has a default.
    r.snapshotSize = *size;
    const FrameSize least = SmallestSize(r.kind);
    if (size->width < least.width || size->height < least.height) {
      parsed.status = UsageError("--size " + sizeText + " is smaller than the encoder of " + output + " takes: at least " +
                                 std::to_string(least.width) + "x" + std::to_string(least.height));
      return parsed;
    }
    // The limit is on the area and not on the sides: 8192x1536 has exactly as many pixels as
    // 4096x3072.
    if (IsVideo(r.kind) && int64_t(size->width) * size->height > kMostVideoPixels) {
      parsed.status = UsageError("--size " + sizeText + " is too large for video: at most " +
                                 std::to_string(kMostVideoPixels) +
                                 " pixels, like 4096x3072, where the encoder already takes about 2 GB");
      return parsed;
    }
  }
  if (constantRate && !IsVideo(r.kind)) {
    parsed.status = UsageError("--constant-rate is for video (.mkv, .mp4, .webm; .avi always stores every frame)");
    return parsed;
  }
  r.constantRate = constantRate;
  if (app.count("--crf") > 0) {
    const std::optional<CrfRange> range = CrfOf(r.kind);
    // The bounds come from the kind of output, so the text is parsed only if there is a range. The
    // missing range is reported first: "--crf abc" for an .mkv is told that the option does not
    // apply, not that the number is bad.
    const std::optional<int64_t> crf = range ? ParseWhole(crfText, range->least, range->most) : std::nullopt;
    if (!range) {
      parsed.status = UsageError("--crf is for .mp4 and .webm (.mkv is lossless, .avi has one quality)");
      return parsed;
    }
    if (!crf) {
      parsed.status = UsageError("--crf wants a whole number from " + std::to_string(range->least) + " to " +
                                 std::to_string(range->most) + " for " + output + Not(crfText));
      return parsed;
    }
    r.crf = int(*crf);
  }
  // The pointers let one body serve both options, reading fromText or toText and filling r.from or
  // r.to. Only the first entry names std::tuple; the element type is deduced from it, and the
  // second is converted to match.
  for (const auto& [option, text, point] : {std::tuple{"--from", &fromText, &r.from}, {"--to", &toText, &r.to}}) {
    if (app.count(option) == 0) continue;
    if (r.kind == OutputKind::None) {
      parsed.status = UsageError(std::string(option) + " cuts OUTPUT, and there is none");
      return parsed;
    }
    const std::optional<Moment> moment = ParseMoment(*text, SceneNames());
    if (!moment) {
      parsed.status = UsageError(MomentProblem(option, *text, SceneNames()));
      return parsed;
    }
    *point = CutPoint{moment->ns, moment->scene};
  }
  // Only two times can be compared here. When either end is a scene, its ns is empty and the check
  // is passed over. Equal times are refused too, as they would leave nothing between them.
  if (r.from && r.to && r.from->ns && r.to->ns && *r.from->ns >= *r.to->ns) {
    parsed.status = UsageError("--to must come after --from");
    return parsed;
  }
  if (native) {
    if (app.count("--size") > 0) {
      parsed.status = UsageError("--native and --size cannot be given together");
      return parsed;
    }
    // An empty size stands for the screen's own sizes, replacing the default set above. Snapshots
    // need no change: --size was refused just before, so snapshotSize was not set.
    if (r.kind == OutputKind::PngFrames) r.size = {};
  }
  // Filled in only after every check has passed, because main takes a present request as leave to
  // start rendering.
  parsed.request = r;
  return parsed;
}

}  // namespace gw
