// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Render.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>

#include "driver/RunDemo.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/GifWriter.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/PictureFile.h"
#include "frontends/capture/PngFrames.h"
#include "frontends/capture/Progress.h"
#include "frontends/capture/RenderObserver.h"
#include "frontends/capture/VideoPlugin.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "headless/HeadlessDisplay.h"
#include "screen/RunControl.h"

namespace gw {

// Plays the demo on a headless display and turns the frames it presents into a picture, an
// animation, a video or a folder of PNGs, with snapshots and a timeline on request. When a cut or
// the progress bar needs figures from the run itself, Render first plays it without a writer, then
// plays it again to write. The cut and totals found in the first pass are applied to the second,
// so both must present the same frames at the same moments. RunPass serves both: its frame sink
// picks the frames within the span and ends a run early by throwing CutOver.
std::optional<OutputKind> OutputKindOf(std::string_view output) {
  if (output.empty()) return OutputKind::None;
  if (output.back() == '/') return OutputKind::PngFrames;
  const size_t dot = output.rfind('.');
  const size_t slash = output.rfind('/');
  // A dot before the last slash belongs to a folder: "out.d/film" has no ending.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string ending(output.substr(dot + 1));
  // Taken as unsigned char because std::tolower is undefined for negative values.
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ending == "gif") return OutputKind::Gif;
  if (ending == "mkv") return OutputKind::Mkv;
  if (ending == "mp4") return OutputKind::Mp4;
  if (ending == "webm") return OutputKind::Webm;
  if (ending == "avi") return OutputKind::Avi;
  if (ending == "png") return OutputKind::Picture;
  return std::nullopt;
}

bool IsVideo(OutputKind kind) {
  return kind == OutputKind::Mkv || kind == OutputKind::Mp4 || kind == OutputKind::Webm || kind == OutputKind::Avi;
}

int DefaultFps(OutputKind kind) { return kind == OutputKind::Gif ? 35 : 70; }

// On these scales a lower number means better quality and a larger file.
std::optional<CrfRange> CrfOf(OutputKind kind) {
  if (kind == OutputKind::Mp4) return CrfRange{0, 51, 16};
  if (kind == OutputKind::Webm) return CrfRange{0, 63, 24};
  return std::nullopt;
}

FrameSize SmallestSize(OutputKind kind) { return kind == OutputKind::Mkv ? FrameSize{6, 4} : FrameSize{2, 2}; }

FrameSize DefaultSize(OutputKind kind) {
  if (kind == OutputKind::Gif) return {640, 480};
  if (IsVideo(kind) || kind == OutputKind::PngFrames || kind == OutputKind::Picture) return {1280, 960};
  return {};
}

namespace {

std::unique_ptr<FrameWriter> MakeWriter(const RenderRequest& r) {
  switch (r.kind) {
    case OutputKind::None: return nullptr;
    case OutputKind::PngFrames: {
      // "shots//" becomes "shots", while a lone "/" is kept.
      std::string directory = r.output;
      while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
      return std::make_unique<PngFrames>(directory, r.size.width, r.size.height);
    }
    case OutputKind::Gif: return std::make_unique<GifWriter>(r.output, r.size.width, r.size.height);
    case OutputKind::Picture: return std::make_unique<PictureFile>(r.output, r.size.width, r.size.height);
    case OutputKind::Mkv:
    case OutputKind::Mp4:
    case OutputKind::Webm:
    case OutputKind::Avi:
      return OpenVideoWriter({r.output, r.kind, r.size.width, r.size.height, r.fps, r.constantRate, r.crf});
  }
  return nullptr;
}

// A replayed run has its own keys and its own end (a file cut short ends as a quit).
int64_t ScrollerFrames(const RenderRequest& r) { return r.replay ? -1 : r.scrollerFrames; }

// Thrown from the frame sink once the cut is over and nothing else needs the rest of the run.
struct CutOver {};

// `moments` and `changed` grow together, so one index names the same frame in both.
struct Pass {
  RenderResult result;
  std::vector<SceneSpan> scenes;
  std::vector<int64_t> moments;  // of every frame (the first pass only)
  std::vector<bool> changed;     // whether each frame differs from the one before (the first pass only)
};

// Half open: a frame exactly at `toNs` is outside. The defaults take in the whole run.
struct Span {
  int64_t fromNs = 0, toNs = INT64_MAX;
};

// One run of the demo. `writer` (may be null) gets the frames within `span`; the run stops
// at the span's end when `stopAtEnd`.
Pass RunPass(const RenderRequest& r, const RenderObserver::Settings& watch, FrameWriter* writer, Span span,
             bool stopAtEnd, Progress& progress) {
  std::vector<KeyEvent> keys;
  // Every requested key is sent as a space.
  for (int64_t ns : r.keysNs) keys.push_back({ns, " "});
  HeadlessDisplay display(keys);
  std::optional<ReplayDisplay> replay;
  if (r.replay) replay.emplace(display, *r.replay);
  RenderObserver observer(display, watch);

  Pass pass;
  // `frames` counts the whole run, `written` just the frames within the span.
  int64_t frames = 0, written = 0;
  OwnedFrame last;
  // -1 makes the progress bar count frames instead of encoded pictures.
  auto work = [&] { return writer ? writer->WorkDone() : -1; };
  // Called for each frame the run presents. What it throws leaves RunProgram and reaches the
  // handlers below.
  display.SetFrameSink([&](const Frame& frame) {
    ThrowIfInterrupted();
    // Tested before the write, so the first frame past the end stops the run without being
    // written.
    if (frame.atNs >= span.toNs && stopAtEnd) throw CutOver{};
    if (frame.atNs >= span.fromNs && frame.atNs < span.toNs) {
      if (writer) writer->Write(frame);
      ++written;
    }
    ++frames;
    if (!writer) {
      pass.moments.push_back(frame.atNs);
      // The first frame counts as changed, as `last` holds no picture yet to compare with.
      const bool changed = frames == 1 || !last.SamePicture(frame);
      pass.changed.push_back(changed);
      // An equal picture need not be copied again: `last` already matches it.
      if (changed) last = OwnedFrame::Of(frame);
    }
    progress.Update(observer.Scene(), frame.atNs, writer ? written : frames, work());
  });

  MachineSettings settings;
  settings.clockAtStartHundredths = r.clockHundredths;
  settings.framesPerSecond = r.fps;
  Machine machine(replay ? static_cast<Display&>(*replay) : display, settings);
  machine.observer = &observer;
  try {
    pass.result.status = RunProgram(machine, RunDemo);
    pass.result.endNs = machine.Now();
    if (replay) replay->CheckEnd(pass.result.endNs);
  } catch (const CutOver&) {
    // The run was broken off, so its true end is unknown here; the end of the cut stands in for it
    // and the status stays 0.
    pass.result.endNs = span.toNs;
  } catch (const RunFileError& e) {
    throw RequestError(Describe(r.replayPath, e));
  }
  pass.result.frames = frames;
  pass.result.written = written;
  // A signal may come after the last frame. Asking again here stops before Finish puts the output
  // in place.
  ThrowIfInterrupted();
  std::vector<std::string> complete;
  if (writer) {
    // A cut to 10 s in a run of 7 s ends at 7 s.
    const int64_t endNs = std::min(pass.result.endNs, span.toNs);
    // Set before Finish, which is where the waiting happens, so the bar keeps moving while queued
    // pictures are encoded.
    writer->WhileWaiting([&] { progress.Update(observer.Scene(), endNs, written, work()); });
    writer->Finish(endNs);
    progress.Update(observer.Scene(), endNs, written, INT64_MAX, true);
    complete.push_back(r.output);
  }
  // The output is listed as complete only when Finish has returned without throwing.
  observer.Finish(complete);
  progress.Done();
  pass.scenes = observer.Scenes();
  return pass;
}

// A given moment wins over a scene name. If a name occurs more than once, the first such scene is
// taken, for its start or its end as `start` says.
int64_t Resolve(const CutPoint& point, bool start, const std::vector<SceneSpan>& scenes) {
  if (point.ns) return *point.ns;
  for (const SceneSpan& s : scenes) {
    if (s.name == point.scene) return start ? s.startNs : s.endNs;
  }
  std::string ran;
  for (const SceneSpan& s : scenes) ran += (ran.empty() ? "" : ", ") + s.name;
  throw RequestError("this run has no scene '" + point.scene + "' to cut at (it plays " + ran + ")");
}

// A cut must hold at least one frame of the run; otherwise it is refused before any output is
// touched (an empty cut would replace a folder of frames with nothing).
void CheckCut(Span span, const Pass& first, const RenderRequest& r) {
  const int64_t endNs = first.result.endNs;
  auto at = [](int64_t ns) { return VirtualSeconds(ns) + " s"; };
  // Comes before the order test, so a start past the end of the run is reported as that.
  if (span.fromNs >= endNs) {
    throw RequestError("nothing to write: the cut starts at " + at(span.fromNs) + ", and the run ends at " + at(endNs));
  }
  // Without a given end `toNs` is INT64_MAX, so this needs an explicit one.
  if (span.fromNs >= span.toNs) {
    const std::string to = r.to && !r.to->scene.empty() ? " (where '" + r.to->scene + "' ends)" : "";
    const std::string from = r.from && !r.from->scene.empty() ? " (where '" + r.from->scene + "' starts)" : "";
    throw RequestError("nothing to write: the cut ends at " + at(span.toNs) + to + ", which is not after its start at " +
                       at(span.fromNs) + from);
  }
  const auto inside = [&](int64_t ns) { return ns >= span.fromNs && ns < span.toNs; };
  // A cut may be well formed and still fall between two frames.
  if (std::none_of(first.moments.begin(), first.moments.end(), inside)) {
    // Needs the moments in ascending order. With frames at 0, 14 and 28 ms and a cut from 15 to 20
    // ms, `after` is 28 and the one before it 14.
    const auto after = std::lower_bound(first.moments.begin(), first.moments.end(), span.fromNs);
    const bool before = after != first.moments.begin(), next = after != first.moments.end();
    // Each frame named so that passing it back gives that frame.
    const auto frame = [](int64_t ns) { return MomentText(ns); };
    // Stays empty if the run presented no frames, and the message then leaves the hint out.
    std::string near;
    if (before && next)
      near = "the frames nearest are at " + frame(*(after - 1)) + " and " + frame(*after);
    else if (before)
      near = "the last frame is at " + frame(*(after - 1));
    else if (next)
      near = "the first frame is at " + frame(*after);
    // The lesser of the two ends, so an open cut names the run's end and not INT64_MAX.
    throw RequestError("nothing to write: the cut from " + at(span.fromNs) + " to " +
                       at(std::min(span.toNs, endNs)) + " holds no frame" + (near.empty() ? "" : " (" + near + ")"));
  }
}

// --at: the span that holds the first frame at or after the moment (a scene: its start).
Span PictureSpan(const CutPoint& at, const Pass& first) {
  const int64_t atNs = Resolve(at, true, first.scenes);
  const auto frame = std::lower_bound(first.moments.begin(), first.moments.end(), atNs);
  if (frame == first.moments.end()) {
    const std::string last =
        first.moments.empty() ? "" : ", its last frame at " + VirtualSeconds(first.moments.back()) + " s";
    throw RequestError("nothing to write: --at " + VirtualSeconds(atNs) + " s is after the run's end at " +
                       VirtualSeconds(first.result.endNs) + " s" + last);
  }
  // One nanosecond wide, so the next later frame is already outside and can stop the second pass.
  return {*frame, *frame + 1};
}

// Decimal megabytes: 1500000 bytes gives "1.5 MB".
std::string Megabytes(uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  return text;
}

// The closing line: what was written, and how fast.
void Summarise(const RenderRequest& r, const Pass& pass, Span span, double hostSeconds) {
  namespace fs = std::filesystem;
  std::string line;
  std::error_code error;
  if (r.kind != OutputKind::None) {
    uintmax_t bytes = 0;
    std::string where = r.output;
    if (r.kind == OutputKind::PngFrames) {
      while (where.size() > 1 && where.back() == '/') where.pop_back();
      for (const auto& e : fs::directory_iterator(where, error)) {
        // Other files in the folder do not count towards the size.
        if (IsFrameFileName(e.path().filename().string())) bytes += e.file_size(error);
      }
    } else {
      bytes = fs::file_size(r.output, error);
    }
    // Both ends are held to the run's end, which turns an open span into a real length: from 2 s
    // to an open end in a 7 s run gives 5.00 s.
    const int64_t startNs = std::min(span.fromNs, pass.result.endNs);
    const int64_t endNs = std::min(span.toNs, pass.result.endNs);
    char size[32] = "native size";
    if (r.size.width > 0) std::snprintf(size, sizeof size, "%dx%d", r.size.width, r.size.height);
    char text[256];
    std::snprintf(text, sizeof text, "%lld frames, %s, %.2f s, %s", static_cast<long long>(pass.result.written), size,
                  double(endNs - startNs) / 1e9, Megabytes(bytes).c_str());
    line = "wrote " + Quoted(where) + ": " + text;
  }
  if (r.snapshots) {
    line += std::string(line.empty() ? "wrote " : ", ") + std::to_string(pass.scenes.size()) + " snapshots in " +
            Quoted(*r.snapshots);
  }
  // Reached when neither an output nor snapshots were asked for, as with a timeline alone.
  if (line.empty()) line = "ran";
  char speed[96];
  // Virtual seconds over host seconds: 60 s played in 4 s is 15.0x. The host time covers both
  // passes, the virtual time just the last; a zero host time would divide by zero.
  std::snprintf(speed, sizeof speed, "; %.1f s (%.1fx real time)", hostSeconds,
                hostSeconds > 0 ? double(pass.result.endNs) / 1e9 / hostSeconds : 0.0);
  std::fprintf(stderr, "gnarfelwump-render: %s%s\n", line.c_str(), speed);
}

}  // namespace

RenderResult Render(const RenderRequest& r) {
  // Taken before the measuring pass, so the summary's time includes it.
  const auto start = std::chrono::steady_clock::now();
  const bool cut = r.from || r.to || r.at;
  // Only the output is cut; snapshots and the timeline need the whole run.
  const bool stopAtEnd = !r.snapshots && !r.timeline;

  // A first pass, without outputs, for the moments of the cut and the length of the bar.
  std::optional<Pass> first;
  Span span;
  // The bar needs totals only when there is an output to write.
  const bool measure = cut || (r.progress && r.kind != OutputKind::None);
  // The timeline goes out as the run plays: a run file is first known to describe its run.
  if (measure || (r.replay && r.timeline)) {
    RenderObserver::Settings quiet;
    quiet.scrollerFrames = ScrollerFrames(r);
    Progress none(false);
    // Runs to the end with no span, because the cut is not resolved yet and needs every scene and
    // frame moment.
    first = RunPass(r, quiet, nullptr, {}, false, none);
    if (r.from) span.fromNs = Resolve(*r.from, true, first->scenes);
    if (r.to) span.toNs = Resolve(*r.to, false, first->scenes);
    // Replaces whatever `from` and `to` gave.
    if (r.at) span = PictureSpan(*r.at, *first);
    // Skipped when the pass was made only to check a replayed run, where no cut was asked for.
    if (measure) CheckCut(span, *first, r);
  }

  // Made after the checks above, so a refused cut never gets as far as opening an output.
  std::unique_ptr<FrameWriter> writer = MakeWriter(r);
  int64_t totalNs = 0, totalFrames = 0, totalWork = 0;
  if (first) {
    // When snapshots or the timeline keep the run going past the cut, the bar must last as long as
    // the run.
    totalNs = stopAtEnd ? std::min(span.toNs, first->result.endNs) : first->result.endNs;
    // The pictures to encode: every frame, or only those that differ from the one before.
    bool inSpan = false;
    for (size_t i = 0; i < first->moments.size(); ++i) {
      const int64_t at = first->moments[i];
      // Worked out before `inSpan` is updated, so it marks the step into the span.
      const bool firstInSpan = !inSpan && at >= span.fromNs;
      inSpan = at >= span.fromNs && at < span.toNs;
      if (!inSpan) continue;
      ++totalFrames;
      // The first frame in the span is always work: the writer never saw the frame it may repeat.
      // With `changed` at 0, 0, 1, 0, 1 within the span, a writer that copies repeats has 3
      // pictures to encode, and one that encodes them has 5.
      totalWork += writer && !writer->EncodesRepeats() ? (firstInSpan || first->changed[i]) : 1;
    }
  }

  Progress progress(r.progress, totalNs, totalFrames, totalWork);
  RenderObserver::Settings watch;
  if (r.snapshots) watch.snapshots = *r.snapshots;
  watch.snapshotSize = r.snapshotSize;
  // Standard output carries the timeline alone here; the summary goes to standard error.
  if (r.timeline) watch.timeline = stdout;
  watch.scrollerFrames = ScrollerFrames(r);
  watch.progress = &progress;
  // Without a first pass the span is still the default, and the whole run is written.
  const Pass pass = RunPass(r, watch, writer.get(), span, stopAtEnd, progress);
  if (r.summary) {
    Summarise(r, pass, span, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return pass.result;
}

}  // namespace gw
