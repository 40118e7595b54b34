// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump: the demo in a full-screen window.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "common/ClockOption.h"
#include "common/StandardDescriptors.h"
#include "driver/RunDemo.h"
#include "frontends/capture/Screenshot.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/host/Seeking.h"
#include "frontends/runfile/RecordingDisplay.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "frontends/runfile/ShownText.h"
#include "frontends/sdl/PlayerWindow.h"
#include "frontends/sdl/XConnectionLost.h"
#include "frontends/signals/StopSignals.h"
#include "headless/Timeline.h"
#include "platform/StandardInput.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

void SaveScreenshot(const std::filesystem::path& folder, const gw::Frame& native, const gw::ShownPicture& shown) {
  try {
    const gw::ScreenshotFiles files =
        gw::WriteScreenshot(folder, std::time(nullptr), native, shown.width, shown.height, shown.argb.data());
    std::printf("gnarfelwump: screenshot of the picture at %s: %s (as shown), %s (native)\n",
                gw::MomentText(native.atNs).c_str(), files.shown.c_str(), files.native.c_str());
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(e.what()).c_str());
  }
}

// What a lost display must finish first: the recording, if any.
gw::RecordingDisplay* gRecording = nullptr;
gw::RunFileWriter* gRecorder = nullptr;
const std::string* gRecordPath = nullptr;

// The X server went away: the run ends as a quit after the last frame shown, and the run file
// takes its name before the process ends.
void DisplayLost() {
  std::string kept;
  if (gRecording) {
    gRecording->FinishAsQuit();
    kept = gRecorder->Error().empty() ? "; the run is kept in " + gw::Shown(*gRecordPath) : "; " + gRecorder->Error();
  } else if (gRecorder) {
    // Before the run started: there is nothing to keep.
    gRecorder->Discard();
    kept = " before the run started; nothing was recorded";
  }
  std::fprintf(stderr, "gnarfelwump: the connection to the X server was lost%s\n", kept.c_str());
  std::fflush(stderr);
  _exit(1);
}

// A run file that holds the run finally played: after a move in time it keeps only the keys
// the run had before it, and the recording goes on from there.
class RestartingLog : public gw::RunLog {
 public:
  explicit RestartingLog(gw::RunFileWriter& writer) : writer_(writer) {}
  void Restart(const std::vector<gw::KeyEvent>& keys) override { writer_.RestartKeys(keys); }

 private:
  gw::RunFileWriter& writer_;
};

}  // namespace

int main(int argc, char** argv) {
  gw::FillClosedStandardDescriptors();
  // Judged now, before SDL opens anything.
  const bool standardInputRedirected = gw::StandardInput::IsRedirected(STDIN_FILENO);

  const gw::ParsedPlayerOptions parsed = gw::ParsePlayerOptions(argc, argv);
  if (!parsed.options) return parsed.status;
  const gw::PlayerOptions& o = *parsed.options;

  // A replayed run takes its keys from its file.
  const bool keysFromStandardInput = standardInputRedirected && !o.keyboard && !o.replayPath;
  if (keysFromStandardInput && o.recordPath) {
    return gw::PlayerUsageError(
        "--record keeps keyboard runs, and keys would come from standard input (add --keyboard)");
  }
  // Standard input ends once; every run after it would end at its first look for a key.
  if (keysFromStandardInput && o.loop) {
    return gw::PlayerUsageError("--loop plays keyboard runs, and keys would come from standard input (add --keyboard)");
  }
  if (o.loop && o.recordPath) return gw::PlayerUsageError("--record keeps one run, and --loop plays many");
  std::optional<gw::RunRecord> replay;
  if (o.replayPath) {
    if (o.clockHundredths) return gw::PlayerUsageError("--clock cannot be given with --replay: the run file holds the clock");
    try {
      replay = gw::ReadRunFile(*o.replayPath);
    } catch (const gw::RunFileError& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Describe(*o.replayPath, e).c_str());
      return 2;
    }
    if (replay->cutShortAfter > 0) {
      std::fprintf(stderr, "gnarfelwump: warning: %s\n", gw::CutShortWarning(*o.replayPath, *replay).c_str());
    }
  }
  int64_t clock = replay ? replay->clockHundredths : o.clockHundredths.value_or(gw::LocalTimeHundredths());
  std::optional<gw::RunFileWriter> recorder;
  if (o.recordPath) {
    try {
      recorder.emplace(*o.recordPath, clock, o.force);
      gRecorder = &*recorder;
    } catch (const gw::RunFileExists& e) {
      return gw::PlayerUsageError(e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(e.what()).c_str());
      return 1;
    }
  }
  const std::filesystem::path screenshots = o.screenshotDir ? std::filesystem::path(*o.screenshotDir) : gw::DefaultScreenshotFolder();

  // A closed terminal (SIGHUP) ends the run as Ctrl+C does, and so do INT and TERM.
  gw::CatchStopSignals(gw::RepeatedSignal::EndsProcess, {SIGHUP, SIGINT, SIGTERM});
  // Before the window opens (the server may go while it does), and again once it is open.
  gw::WhenXConnectionIsLost(DisplayLost);
  std::unique_ptr<gw::PlayerWindow> display;
  try {
    display = gw::OpenPlayerWindow(
        gw::SdlDisplayOptions{o.fullscreen, o.monitor, o.windowScale, o.windowSize, o.integerScale});
  } catch (const gw::NoDisplayError& e) {
    std::fprintf(stderr, "gnarfelwump: no display available (%s); try gnarfelwump-render to render the demo to files\n",
                 e.what());
    return 1;
  } catch (const gw::NoSuchMonitorError& e) {
    return gw::PlayerUsageError(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(e.what()).c_str());
    return 1;
  }
  display->SetScreenshotSink([&screenshots](const gw::Frame& native, const gw::ShownPicture& shown) {
    SaveScreenshot(screenshots, native, shown);
  });
  if (keysFromStandardInput) {
    std::fprintf(stderr, "gnarfelwump: keys come from standard input (--keyboard keeps the keyboard in charge)\n");
  }

  // The run model: a run is its clock and its keys, so any moment of it can be reached again.
  gw::RunModel model;
  model.clockHundredths = clock;
  model.replay = replay.has_value();
  std::optional<RestartingLog> log;
  if (recorder) log.emplace(*recorder);
  gw::WhenXConnectionIsLost(DisplayLost);

  gw::MachineSettings settings;
  settings.clockAtStartHundredths = clock;
  if (keysFromStandardInput) settings.standardInputFd = STDIN_FILENO;
  std::optional<gw::SeekTarget> target;
  if (o.from) {
    target.emplace();
    target->atNs = o.from->ns.value_or(0);
    const auto scenes = gw::SceneNames();
    if (!o.from->scene.empty()) target->scene = size_t(std::find(scenes.begin(), scenes.end(), o.from->scene) - scenes.begin());
  }
  int status = 1;
  for (;;) {
    // Until the first move in time a replay's keys come from its replay display, which checks
    // the run against the file; after one they come from the model, at their moments.
    std::optional<gw::RunRecord> replayed;
    if (replay) {
      replayed = *replay;
      if (target) {
        model.keys = replay->keys;
        replayed->keys.clear();
      }
    }
    gw::Display* chain = display.get();
    std::optional<gw::ReplayDisplay> replaying;
    if (replayed) chain = &replaying.emplace(*chain, *replayed);
    std::optional<gw::RecordingDisplay> recording;
    if (recorder) chain = &recording.emplace(*chain, *recorder);
    gRecording = recording ? &*recording : nullptr;
    gRecorder = recorder ? &*recorder : nullptr;
    gRecordPath = o.recordPath ? &*o.recordPath : nullptr;
    gw::SeekingDisplay seeking(*chain, *display, model, log ? &*log : nullptr, target, settings.framesPerSecond);
    // Keys read from standard input are gone once read: such a run cannot go back.
    if (keysFromStandardInput) seeking.HoldStill();
    gw::Machine machine(seeking, settings);
    machine.observer = &seeking;
    try {
      status = gw::RunProgram(machine, gw::RunDemo);
      // A replayed run that ended by itself must end where its file says (not checked when the
      // user ended it).
      if (replaying && !display->QuitRequested()) replaying->CheckEnd(machine.Now());
    } catch (const gw::SeekRequest& seek) {
      target = seek.target;
      continue;
    } catch (const gw::RunFileError& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Describe(*o.replayPath, e).c_str());
      status = 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(e.what()).c_str());
    }
    if (recording) {
      recording->Finish(machine.Now());
      gRecording = nullptr;
      if (!recorder->Error().empty()) {
        std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(recorder->Error()).c_str());
        if (status == 0) status = 1;
      }
    }
    // --loop: each end of the demo starts a new run, with the same --clock or run file, else the
    // host's clock read again as a new start would. Quitting or a failure ends it.
    if (!o.loop || status != 0 || display->QuitRequested()) break;
    if (!replay && !o.clockHundredths) clock = gw::LocalTimeHundredths();
    display->Restart();
    model = gw::RunModel{};
    model.clockHundredths = clock;
    model.replay = replay.has_value();
    settings.clockAtStartHundredths = clock;
    target.reset();
  }
  return status;
}
