#include "frontends/capture/Render.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "driver/RunDemo.h"
#include "frontends/capture/GifWriter.h"
#include "frontends/capture/HeadlessDisplay.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/PngFrames.h"
#include "frontends/capture/Progress.h"
#include "frontends/capture/RenderObserver.h"
#include "frontends/capture/VideoWriter.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "screen/RunControl.h"

namespace gw {

std::optional<OutputKind> OutputKindOf(std::string_view output) {
  if (output.empty()) return OutputKind::None;
  if (output.back() == '/') return OutputKind::PngFrames;
  const size_t dot = output.rfind('.');
  const size_t slash = output.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string ending(output.substr(dot + 1));
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ending == "gif") return OutputKind::Gif;
  if (ending == "mkv") return OutputKind::Mkv;
  if (ending == "mp4") return OutputKind::Mp4;
  if (ending == "webm") return OutputKind::Webm;
  if (ending == "avi") return OutputKind::Avi;
  return std::nullopt;
}

bool IsVideo(OutputKind kind) {
  return kind == OutputKind::Mkv || kind == OutputKind::Mp4 || kind == OutputKind::Webm || kind == OutputKind::Avi;
}

int DefaultFps(OutputKind kind) { return kind == OutputKind::Gif ? 35 : 70; }

FrameSize DefaultSize(OutputKind kind) {
  if (kind == OutputKind::Gif) return {640, 480};
  if (IsVideo(kind) || kind == OutputKind::PngFrames) return {1280, 960};
  return {};
}

namespace {

std::unique_ptr<FrameWriter> MakeWriter(const RenderRequest& r) {
  switch (r.kind) {
    case OutputKind::None: return nullptr;
    case OutputKind::PngFrames: {
      std::string directory = r.output;
      while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
      return std::make_unique<PngFrames>(directory, r.size.width, r.size.height);
    }
    case OutputKind::Gif: return std::make_unique<GifWriter>(r.output, r.size.width, r.size.height);
    case OutputKind::Mkv:
    case OutputKind::Mp4:
    case OutputKind::Webm:
    case OutputKind::Avi: return std::make_unique<VideoWriter>(r.output, r.kind, r.size.width, r.size.height, r.fps, r.encoderStall);
  }
  return nullptr;
}

}  // namespace

RenderResult Render(const RenderRequest& r) {
  std::vector<KeyEvent> keys;
  for (int64_t ns : r.keysNs) keys.push_back({ns, " "});
  HeadlessDisplay display(keys);
  std::optional<ReplayDisplay> replay;
  if (r.replay) replay.emplace(display, *r.replay);

  Progress progress(r.progress);
  RenderObserver::Settings watch;
  if (r.snapshots) watch.snapshots = *r.snapshots;
  watch.snapshotSize = r.snapshotSize;
  if (r.timeline) watch.timeline = stdout;
  watch.scrollerFrames = r.replay ? -1 : r.scrollerFrames;  // a replayed run has its own keys
  watch.progress = &progress;
  RenderObserver observer(display, watch);
  std::unique_ptr<FrameWriter> writer = MakeWriter(r);

  int64_t frames = 0;
  display.SetFrameSink([&](const Frame& frame) {
    ThrowIfInterrupted();
    if (writer) writer->Write(frame);
    ++frames;
    progress.Update(observer.Scene(), frame.atNs, frames);
  });

  MachineSettings settings;
  settings.clockAtStartHundredths = r.clockHundredths;
  settings.framesPerSecond = r.fps;
  Machine machine(replay ? static_cast<Display&>(*replay) : display, settings);
  machine.observer = &observer;
  RenderResult result;
  result.status = RunProgram(machine, RunDemo);
  result.endNs = machine.Now();
  result.frames = frames;
  ThrowIfInterrupted();
  if (writer) writer->Finish(result.endNs);
  observer.Finish();
  progress.Done();
  return result;
}

}  // namespace gw
