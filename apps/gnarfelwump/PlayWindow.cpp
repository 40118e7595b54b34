// SPDX-License-Identifier: GPL-2.0-or-later
// The player's run in its window: the run file to record or replay, the window, and the runs
// played on it (one, or one after another with --loop).
#include "PlayWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ClockOption.h"
#include "driver/RunDemo.h"
#include "frontends/capture/Screenshot.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/host/LiveRun.h"
#include "frontends/runfile/RecordingDisplay.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "frontends/runfile/ShownText.h"
#include "frontends/sdl/PlayerWindow.h"
#include "frontends/sdl/XConnectionLost.h"
#include "frontends/signals/StopSignals.h"
#include "headless/Timeline.h"
#include "platform/StandardInput.h"
#include "screen/Machine.h"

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

// The line for a --from the run never reaches; the status it ends with.
int FromPastTheEnd(const gw::Moment& from, int64_t endNs) {
  std::fprintf(stderr, "gnarfelwump: --from %s is past the end of this run, which ends at %s s\n",
               from.scene.empty() ? gw::VirtualSeconds(*from.ns).c_str() : from.scene.c_str(),
               gw::VirtualSeconds(endNs).c_str());
  return 2;
}

// Each pass of the run on the window: a replay's keys come from its file (checked against it)
// until the first move in time, and a recording keeps the keys as they come.
class WindowPass : public gw::LivePass {
 public:
  WindowPass(gw::PlayerWindow& window, gw::RunModel& model, const std::optional<gw::RunRecord>& replay,
             std::optional<gw::RunFileWriter>& recorder, const gw::PlayerOptions& o,
             const std::optional<gw::Moment>& from)
      : window_(window), model_(model), replay_(replay), recorder_(recorder), o_(o), from_(from) {}

  gw::Display& Chain(const std::optional<gw::SeekTarget>& target) override {
    ++passes_;
    // After a move the keys come from the model, at their moments.
    replayed_.reset();
    if (replay_) {
      replayed_ = *replay_;
      if (target) {
        model_.keys = replay_->keys;
        replayed_->keys.clear();
      }
    }
    gw::Display* chain = &window_;
    replaying_.reset();
    recording_.reset();
    if (replayed_) chain = &replaying_.emplace(*chain, *replayed_);
    if (recorder_) {
      chain = &recording_.emplace(*chain, *recorder_);
      if (const std::optional<int64_t> shown = window_.ShownFrameNs()) recording_->ShownBefore(*shown);
    }
    gRecording = recording_ ? &*recording_ : nullptr;
    gRecorder = recorder_ ? &*recorder_ : nullptr;
    gRecordPath = o_.recordPath ? &*o_.recordPath : nullptr;
    return *chain;
  }

  int Ended(gw::Machine& machine, gw::SeekingDisplay& seeking, int status, std::exception_ptr error) override {
    try {
      if (error) std::rethrow_exception(error);
      // A replayed run that ended by itself must end where its file says (not checked when the
      // user ended it).
      if (replaying_ && !window_.QuitRequested()) replaying_->CheckEnd(machine.Now());
      // --from past the run's end (a scene it does not play): nothing was shown, and the
      // player says why. Only the first pass is aimed at --from.
      if (passes_ == 1 && from_ && !seeking.WasLive() && !window_.QuitRequested() && status == 0) {
        status = FromPastTheEnd(*from_, replay_ && replay_->quit ? replay_->endNs : machine.Now());
      }
    } catch (const gw::RunFileError& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Describe(*o_.replayPath, e).c_str());
      status = 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(e.what()).c_str());
      status = 1;
    }
    if (recording_) {
      recording_->Finish(machine.Now());
      gRecording = nullptr;
      if (!recorder_->Error().empty()) {
        std::fprintf(stderr, "gnarfelwump: %s\n", gw::Shown(recorder_->Error()).c_str());
        if (status == 0) status = 1;
      }
    }
    return status;
  }

 private:
  gw::PlayerWindow& window_;
  gw::RunModel& model_;
  const std::optional<gw::RunRecord>& replay_;
  std::optional<gw::RunFileWriter>& recorder_;
  const gw::PlayerOptions& o_;
  const std::optional<gw::Moment>& from_;
  int passes_ = 0;  // the first is aimed at --from
  std::optional<gw::RunRecord> replayed_;
  std::optional<gw::ReplayDisplay> replaying_;
  std::optional<gw::RecordingDisplay> recording_;
};

}  // namespace

namespace gw {

int PlayInWindow(const PlayerOptions& o, bool standardInputRedirected) {
  // A replayed run takes its keys from its file.
  const bool keysFromStandardInput = standardInputRedirected && !o.keyboard && !o.replayPath;
  if (keysFromStandardInput && o.recordPath) {
    return PlayerUsageError("--record keeps keyboard runs, and keys would come from standard input (add --keyboard)");
  }
  // Standard input ends once; every run after it would end at its first look for a key.
  if (keysFromStandardInput && o.loop) {
    return PlayerUsageError("--loop plays keyboard runs, and keys would come from standard input (add --keyboard)");
  }
  if (o.loop && o.recordPath) return PlayerUsageError("--record keeps one run, and --loop plays many");
  // A closed terminal (SIGHUP) ends the run as Ctrl+C does, and so do INT and TERM; caught
  // before the run file is read, which may be a FIFO that blocks.
  CatchStopSignals(RepeatedSignal::EndsProcess, {SIGHUP, SIGINT, SIGTERM});
  std::optional<RunRecord> replay;
  if (o.replayPath) {
    if (o.clockHundredths)
      return PlayerUsageError("--clock cannot be given with --replay: the run file holds the clock");
    try {
      replay = ReadRunFile(*o.replayPath);
    } catch (const RunFileError& e) {
      if (const int signal = StopSignal(); signal != 0) {
        std::fprintf(stderr, "gnarfelwump: interrupted by SIG%s; nothing was played\n", sigabbrev_np(signal));
        return 128 + signal;
      }
      std::fprintf(stderr, "gnarfelwump: %s\n", Describe(*o.replayPath, e).c_str());
      return 2;
    }
    if (replay->cutShortAfter > 0) {
      std::fprintf(stderr, "gnarfelwump: warning: %s\n", CutShortWarning(*o.replayPath, *replay).c_str());
    }
  }
  const std::optional<Moment>& from = o.link ? o.link->moment : o.from;
  // A replay that quits (or was cut short) ends at its file's moment: a --from after it is
  // refused before the window opens.
  if (replay && replay->quit && from && from->ns && *from->ns > replay->endNs)
    return FromPastTheEnd(*from, replay->endNs);
  // A link's clock stands as --clock does; without one the host's clock is read, as always.
  const std::optional<int64_t> fixedClock = o.link ? o.link->clockHundredths : o.clockHundredths;
  int64_t clock = replay ? replay->clockHundredths : fixedClock.value_or(LocalTimeHundredths());
  std::optional<RunFileWriter> recorder;
  if (o.recordPath) {
    try {
      recorder.emplace(*o.recordPath, clock, o.force);
      gRecorder = &*recorder;
    } catch (const RunFileExists& e) {
      return PlayerUsageError(e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", Shown(e.what()).c_str());
      return 1;
    }
  }
  const std::filesystem::path screenshots =
      o.screenshotDir ? std::filesystem::path(*o.screenshotDir) : DefaultScreenshotFolder();

  // Before the window opens (the server may go while it does), and again once it is open.
  WhenXConnectionIsLost(DisplayLost);
  std::unique_ptr<PlayerWindow> display;
  try {
    display = OpenPlayerWindow(SdlDisplayOptions{o.fullscreen, o.monitor, o.windowScale, o.windowSize, o.integerScale});
  } catch (const NoDisplayError& e) {
    std::fprintf(stderr, "gnarfelwump: no display available (%s); try gnarfelwump-render to render the demo to files\n",
                 e.what());
    return 1;
  } catch (const NoSuchMonitorError& e) {
    return PlayerUsageError(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", Shown(e.what()).c_str());
    return 1;
  }
  if (recorder) {
    // A recording that stops writing is told at once, on standard error and in the title.
    recorder->OnFirstError([&display](const std::string& message, const std::string& reason) {
      std::fprintf(stderr, "gnarfelwump: %s\n", Shown(message).c_str());
      std::fflush(stderr);
      display->ShowProblem("not recording: " + reason);
    });
  }
  display->SetScreenshotSink(
      [&screenshots](const Frame& native, const ShownPicture& shown) { SaveScreenshot(screenshots, native, shown); });
  if (keysFromStandardInput) {
    std::fprintf(stderr, "gnarfelwump: keys come from standard input (--keyboard keeps the keyboard in charge)\n");
  }

  // The run model: a run is its clock and its keys, so any moment of it can be reached again.
  RunModel model;
  model.clockHundredths = clock;
  model.replay = replay.has_value();
  std::optional<RestartingLog> log;
  if (recorder) log.emplace(*recorder);
  if (o.link) model.keys = o.link->keys;
  WhenXConnectionIsLost(DisplayLost);
  // Ctrl+L: the page's address for this run at that moment (a replay's keys are its file's).
  display->SetLinkMaker([&model, &replay](int64_t atNs) {
    return "gnarfelwump.html?" + MomentQuery(model.clockHundredths, replay ? replay->keys : model.keys, atNs);
  });

  LiveRunSettings settings;
  settings.machine.clockAtStartHundredths = clock;
  if (keysFromStandardInput) settings.machine.standardInputFd = STDIN_FILENO;
  settings.log = log ? &*log : nullptr;
  // Keys read from standard input are gone once read: such a run cannot go back.
  settings.holdStill = keysFromStandardInput;
  std::optional<SeekTarget> target;
  if (from) {
    target.emplace();
    target->atNs = from->ns.value_or(0);
    const auto scenes = SceneNames();
    if (!from->scene.empty())
      target->scene = size_t(std::find(scenes.begin(), scenes.end(), from->scene) - scenes.begin());
  }
  WindowPass pass(*display, model, replay, recorder, o, from);
  for (;;) {
    const int status = PlayLive(*display, model, settings, target, pass);
    // --loop: each end of the demo starts a new run, with the same --clock or run file, else the
    // host's clock read again as a new start would. Quitting or a failure ends it.
    if (!o.loop || status != 0 || display->QuitRequested()) return status;
    if (!replay && !fixedClock) clock = LocalTimeHundredths();
    display->Restart();
    model = RunModel{};
    model.clockHundredths = clock;
    model.replay = replay.has_value();
    settings.machine.clockAtStartHundredths = clock;
    target.reset();
  }
}

}  // namespace gw
