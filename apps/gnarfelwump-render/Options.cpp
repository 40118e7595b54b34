// SPDX-License-Identifier: GPL-2.0-or-later
#include "Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/ClockOption.h"
#include "common/Digits.h"
#include "common/MomentOption.h"
#include "common/CommandLine.h"
#include "driver/RunDemo.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

namespace {

constexpr int64_t kMostScrollerFrames = 1'000'000;  // about eight hours of scroller
constexpr int64_t kMostFps = 240;
// Limits each side for every kind of output; video has a further limit on width times height,
// among the rules in ParseOptions.
constexpr int kLargestSide = 8192;

// The gw:: picks the shared two-argument function, which this one would otherwise hide. It returns
// that function's status, 2.
int UsageError(const std::string& problem) { return gw::UsageError("gnarfelwump-render", problem); }

std::string Not(const std::string& text) { return ", not '" + text + "'"; }

// "WxH": two even numbers from 2 to 8192.
std::optional<FrameSize> ParseSize(std::string_view text) {
  // Both sides are within 2 to 8192 once this succeeds, so the casts to int below lose nothing.
  // "1280x961" gets through here and is refused as odd.
  const std::optional<std::pair<int64_t, int64_t>> size = WidthByHeight(text, 2, kLargestSide);
  if (!size || size->first % 2 != 0 || size->second % 2 != 0) return std::nullopt;
  return FrameSize{int(size->first), int(size->second)};
}

// One entry of the command line, in the order --help lists them: a flag, or an option that takes a
// value. CLI11 checks each value as the line is read, in the table's order, with `read`: it keeps a
// good value in the request and answers a refused one with the usage error in our words ("" for a
// good value); an option without `read` is checked once the whole line is read.
struct OptionEntry {
  // Doubles as the key for given() and app[...] later on. Without leading dashes, as in OUTPUT,
  // CLI11 takes it as a positional argument.
  const char* name;
  const char* typeName;  // nothing for a flag
  std::string help;
  std::function<std::string(const std::string& text)> read = {};
  // Registration goes by this pointer to tell a flag from an option with a value, so a flag's
  // entry must set it. CLI11 writes through it during the parse.
  bool* flag = nullptr;
  bool repeatable = false;
};

}  // namespace

// Works in stages that depend on each other: options are declared, the line is parsed into `r`,
// defaults that hang on the kind of OUTPUT are filled in, rules across options are checked, and
// the run file is read. Every early return sets `parsed.status` and leaves `parsed.request`
// unfilled.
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
      "  NAME.png    with --at: the one frame at that moment, 1280x960 (--native: indexed, the screen's own size)\n"
      "  Video is 70 frames a second, 1280x960, encoded in the render; .mkv, .mp4 and .webm store a\n"
      "  repeated frame once (--constant-rate: every frame).\n"
      "SCENE: notice, loading, title, face, ring, figure, starfield or scroller.\n"
      "OUTPUT may be left out when --snapshots or --timeline is given.\n"
      "An existing OUTPUT is replaced, but only whole: it stays as it was until the new one is\n"
      "complete and on the disk, and a render that fails or is stopped leaves it untouched.");
  // Help comes first, before any value is checked: --help shows the help whatever else is given.
  app.set_help_flag();
  // The exception leaves the parse as a ParseError with exit code 0, which ParseCommandLine tells
  // from a usage error and answers by printing the help. CLI11 handles options in the order they
  // were added, so this must stay ahead of the table.
  app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); }, "Print this help message and exit");

  // The readers in the table hold references to this object and to the locals below, so these must
  // live until the parse is over.
  RenderRequest r;
  // A default: --clock overwrites it during the parse, or the run file at the end.
  r.clockHundredths = LocalTimeHundredths();
  bool quiet = false, native = false;
  std::string replayPath;
  // Makes a `read` function for a whole-number option. The result outlives this call, so it copies
  // the name, the bounds and `store`; `store` in turn holds the reference to `r`.
  const auto whole = [](const char* name, int64_t least, int64_t most, auto store) {
    return [=](const std::string& text) -> std::string {
      const std::optional<int64_t> n = WholeNumber(text, least, most);
      if (!n) return std::string(name) + " wants a whole number from " + std::to_string(least) + " to " + std::to_string(most) + Not(text);
      store(*n);
      return "";
    };
  };
  // Makes a `read` function for a cut point. `point` is kept by reference and written during the
  // parse, so it must be a member of `r`, not a temporary.
  const auto moment = [](const char* name, std::optional<CutPoint>& point) {
    return [name, &point](const std::string& text) -> std::string {
      const std::optional<Moment> m = ParseMoment(text, SceneNames());
      if (!m) return MomentProblem(name, text, SceneNames());
      point = CutPoint{m->ns, m->scene};
      return "";
    };
  };
  // The order of the rows matters twice: --help lists them this way, and when several values are
  // bad, the first refused in this order is the one reported.
  const OptionEntry entries[] = {
      {"OUTPUT", "TEXT", "what to write (see below)",
       [&r](const std::string& text) -> std::string {
         const std::optional<OutputKind> kind = OutputKindOf(text);
         // An empty OUTPUT is refused whatever kind OutputKindOf gives for it.
         if (!kind || text.empty()) {
           return "cannot tell what to write to '" + text +
                  "': OUTPUT ends in / (PNG frames), .gif, .mkv, .mp4, .webm, .avi or .png (with --at)";
         }
         r.kind = *kind;
         r.output = text;
         return "";
       }},
      {"--clock", "HH:MM:SS[.cc]", "the time of day the PC's clock shows at start (default: now)",
       [&r](const std::string& text) -> std::string {
         const std::optional<int64_t> clock = ParseClock(text);
         if (!clock) return ClockProblem(text);
         r.clockHundredths = *clock;
         return "";
       }},
      {"--key", "SECONDS", "a key goes down at this moment of virtual time (repeatable)",
       [&r](const std::string& text) -> std::string {
         // Runs once for each --key given and appends, so the moments stay in the order they were
         // typed, unsorted. "1.5" is stored as 1'500'000'000.
         const std::optional<int64_t> ns = ParseSeconds(text);
         if (!ns) return "--key wants seconds of virtual time from 0 to 86400, like 1.5" + Not(text);
         r.keysNs.push_back(*ns);
         return "";
       },
       nullptr, true},
      {"--scroller-frames", "N",
       "a key goes down once the closing scroller has drawn N frames (default " +
           std::to_string(kScrollerFramesPerPass) + ": one pass of its text)",
       whole("--scroller-frames", 0, kMostScrollerFrames, [&r](int64_t n) { r.scrollerFrames = n; })},
      {"--snapshots", "DIR", "write the screen at the end of every scene into DIR as NN-name.png",
       [&r](const std::string& text) -> std::string {
         if (text.empty()) return "--snapshots wants a directory";
         r.snapshots = text;
         return "";
       }},
      {"--replay", "FILE", "play the keys and clock of a run file recorded by the player",
       [&replayPath](const std::string& text) -> std::string {
         // Just the path is kept here; opening the file waits until the rest of the line has been
         // checked.
         replayPath = text;
         return "";
       }},
      {"--timeline", nullptr, "print each scene's name, start and end in virtual seconds", {}, &r.timeline},
      {"--fps", "N", "frames a second of virtual time, 1 to 240 (default 70; GIF 35)",
       whole("--fps", 1, kMostFps, [&r](int64_t n) { r.fps = int(n); })},
      {"--size", "WxH",
       "picture size of every output, snapshots included: two even numbers (default 1280x960; GIF 640x480; "
       "snapshots native); video at most 4096x3072 pixels in all, .mkv at least 6x4",
       [&r](const std::string& text) -> std::string {
         const std::optional<FrameSize> size = ParseSize(text);
         if (!size) return "--size wants WIDTHxHEIGHT, two even numbers from 2 to 8192 like 1280x960" + Not(text);
         r.size = *size;
         // Kept apart from `r.size`, which gets a default further down when --size is absent. This
         // one gets none, and that is how snapshots stay at the screen's own sizes.
         r.snapshotSize = *size;
         return "";
       }},
      {"--native",
       nullptr,
       "PNG frames, snapshots and --at's picture at the screen's own sizes, indexed (the default for snapshots)",
       {},
       &native},
      {"--from", "SECONDS|frame:N|SCENE",
       "OUTPUT starts at this moment of virtual time (seconds, or frame:N, the demo's frame N at 70 a second: "
       "--from frame:1548), or where this scene starts (the run itself is whole)",
       moment("--from", r.from)},
      {"--to", "SECONDS|frame:N|SCENE", "OUTPUT ends at this moment of virtual time, or where this scene ends",
       moment("--to", r.to)},
      {"--at", "SECONDS|frame:N|SCENE",
       "OUTPUT.png is the one frame at this moment (the first at or after it), or where this scene starts",
       moment("--at", r.at)},
      {"--constant-rate",
       nullptr,
       "video: store every frame, repeats included (by default a repeat lengthens the frame before it)",
       {},
       &r.constantRate},
      // Its range depends on OUTPUT: checked once the whole line is read.
      {"--crf",
       "N",
       "quality of .mp4 (0 to 51, default 16) and .webm (0 to 63, default 24): lower is better and larger",
       {}},
      {"--quiet", nullptr, "no progress bar and no closing line on standard error", {}, &quiet},
  };
  for (const OptionEntry& entry : entries) {
    if (entry.flag != nullptr) {
      app.add_flag(entry.name, *entry.flag, entry.help);
      continue;
    }
    // No variable is bound to the option: its value reaches `r` through `read`, or is fetched by
    // name after the parse, as for --crf.
    CLI::Option* option = app.add_option(entry.name, entry.help)->type_name(entry.typeName);
    // CLI11 takes an empty string as approval and anything else as the reason for refusal, which
    // it throws as a ValidationError. ParseCommandLine strips the option name CLI11 puts in front,
    // so each message has to name its option itself.
    if (entry.read) option->check(entry.read);
    // Repeatable as a list is, one value each time it is given.
    if (entry.repeatable) option->expected(CLI::detail::expected_max_vector_size)->allow_extra_args(false);
  }
  app.set_version_flag("--version", std::string("gnarfelwump-render ") + GNARF_VERSION);

  ParsedOptions parsed;
  // Once this gives no status, every `read` for a given option has accepted its value, and `r` and
  // the locals above are filled.
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv, "gnarfelwump-render")) {
    parsed.status = *status;
    return parsed;
  }
  parsed.quiet = quiet;
  // The name must be spelled as in the table: CLI11 throws for an option it does not know.
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  // Defaults wait until here because --fps and --size may stand before OUTPUT on the line, and the
  // kind decides them: 35 frames a second for a GIF, 70 for the rest.
  if (!given("--fps")) r.fps = DefaultFps(r.kind);
  if (!given("--size")) r.size = DefaultSize(r.kind);
  std::optional<CrfRange> crfRange = CrfOf(r.kind);
  const std::string crfText = given("--crf") ? app["--crf"]->as<std::string>() : "";
  // Empty in three cases: --crf absent, a kind without a quality range, or a value outside it. The
  // rules below tell them apart. 60 is good for .webm, which goes to 63, and refused for .mp4,
  // which ends at 51.
  const std::optional<int64_t> crf = crfRange ? WholeNumber(crfText, crfRange->least, crfRange->most) : std::nullopt;
  // The text as typed, so that messages quote "640X480" the way the user wrote it.
  const std::string sizeText = given("--size") ? app["--size"]->as<std::string>() : "";
  const FrameSize least = SmallestSize(r.kind);

  // What needs more than one option, in this order.
  const struct {
    // Worked out for every row while the table is built, so each condition has to guard its own
    // dereferences. The row comparing --from with --to first makes sure both hold a number; a
    // scene has no `ns`, so its order is not judged here. Equal moments are refused too.
    bool refused;
    // A function, so the words are put together just for the row that refused. Some read
    // `crfRange`, which may be empty when another row applies.
    std::function<std::string()> problem;
  } rules[] = {
      {r.kind == OutputKind::None && !r.snapshots && !r.timeline,
       [] { return "nothing to write: give OUTPUT, --snapshots DIR or --timeline"; }},
      {given("--replay") && given("--clock"),
       [] { return "--clock cannot be given with --replay: the run file holds the clock and keys"; }},
      {given("--replay") && given("--key"),
       [] { return "--key cannot be given with --replay: the run file holds the clock and keys"; }},
      {given("--replay") && given("--scroller-frames"),
       [] { return "--scroller-frames cannot be given with --replay: the run file holds the clock and keys"; }},
      {given("--size") && (r.size.width < least.width || r.size.height < least.height),
       [&] {
         return "--size " + sizeText + " is smaller than the encoder of " + r.output + " takes: at least " +
                std::to_string(least.width) + "x" + std::to_string(least.height);
       }},
      {given("--size") && IsVideo(r.kind) && int64_t(r.size.width) * r.size.height > kMostVideoPixels,
       [&] {
         // The area counts, not either side: 8192x1536 has as many pixels as 4096x3072 and is
         // treated alike.
         return "--size " + sizeText + " is too large for video: at most " + std::to_string(kMostVideoPixels) +
                " pixels, like 4096x3072, where the encoder already takes about 2 GB";
       }},
      {r.constantRate && !IsVideo(r.kind),
       [] { return "--constant-rate is for video (.mkv, .mp4, .webm; .avi always stores every frame)"; }},
      {given("--crf") && !crfRange,
       [&r] {
         // Reached for kinds that have no quality range; the last branch serves both a folder of
         // PNG frames and a single picture.
         const char* why = r.kind == OutputKind::Mkv    ? ".mkv is lossless"
                           : r.kind == OutputKind::Avi  ? ".avi has one quality"
                           : r.kind == OutputKind::Gif  ? "a GIF keeps the palette's exact colours"
                           : r.kind == OutputKind::None ? "there is no OUTPUT"
                                                        : "PNG frames are lossless";
         return std::string("--crf is for .mp4 and .webm (") + why + ")";
       }},
      {given("--crf") && crfRange && !crf,
       [&] {
         // `crfRange` holds a value here, since this row's condition tests it; a kind without a
         // range is caught by the row above.
         return "--crf wants a whole number from " + std::to_string(crfRange->least) + " to " +
                std::to_string(crfRange->most) + " for " + r.output + Not(crfText);
       }},
      {given("--from") && r.kind == OutputKind::None, [] { return "--from cuts OUTPUT, and there is none"; }},
      {given("--to") && r.kind == OutputKind::None, [] { return "--to cuts OUTPUT, and there is none"; }},
      {r.from && r.to && r.from->ns && r.to->ns && *r.from->ns >= *r.to->ns,
       [] { return "--to must come after --from"; }},
      {native && given("--size"), [] { return "--native and --size cannot be given together"; }},
      {r.kind == OutputKind::Picture && !given("--at"),
       [&] {
         return r.output + " is one picture: give --at SECONDS|SCENE for its moment (PNG frames: a folder ending in /)";
       }},
      {given("--at") && r.kind != OutputKind::Picture, [] { return "--at writes one picture: OUTPUT ends in .png"; }},
      {given("--at") && (given("--from") || given("--to")), [] { return "--at cannot be given with --from or --to"; }},
  };
  // The first refused row ends the run, so one problem is reported even when several apply, and
  // general rows belong before special ones.
  for (const auto& rule : rules) {
    if (rule.refused) {
      parsed.status = UsageError(rule.problem());
      return parsed;
    }
  }
  // Without --crf the request keeps the value it was created with.
  if (crf) r.crf = int(*crf);
  // Has to follow the defaults above, which would fill the size in again. An empty size asks for
  // the screen's own; a GIF or a video keeps the size it has.
  if (native && (r.kind == OutputKind::PngFrames || r.kind == OutputKind::Picture)) r.size = {};

  // The run file last, once the line is known to be good: it may be a FIFO that blocks.
  if (given("--replay")) {
    try {
      r.replay = ReadRunFile(replayPath);
    } catch (const RunFileError& e) {
      // Ctrl+C while the file (a FIFO) is still being opened or read is an interruption.
      if (const int signal = StopSignal(); signal != 0) {
        std::fprintf(stderr, "gnarfelwump-render: interrupted by %s; nothing was written\n", SignalName(signal).c_str());
        // The shell's convention for a program ended by a signal: SIGINT, number 2, gives 130.
        parsed.status = 128 + signal;
        return parsed;
      }
      std::fprintf(stderr, "gnarfelwump-render: %s\n", Describe(replayPath, e).c_str());
      // The same status as a usage error, but without the pointer to --help, since the fault is in
      // the file and not in the line.
      parsed.status = 2;
      return parsed;
    }
    // A run file that was cut short is still replayed; the user is warned and the render goes on.
    if (r.replay->cutShortAfter > 0) {
      std::fprintf(stderr, "gnarfelwump-render: warning: %s\n", CutShortWarning(replayPath, *r.replay).c_str());
    }
    r.replayPath = replayPath;
    // Replaces the host's time taken at the start. It cannot override a --clock, which the rules
    // refuse together with --replay.
    r.clockHundredths = r.replay->clockHundredths;
  }
  // Copied at the very end, when everything that can refuse the line has passed. The readers in
  // the table still point at the local `r`, not at this copy.
  parsed.request = r;
  return parsed;
}

}  // namespace gw
