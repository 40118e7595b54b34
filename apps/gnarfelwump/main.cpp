// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump: the demo in a full-screen window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "Options.h"
#include "common/ClockOption.h"
#include "driver/RunDemo.h"
#include "frontends/capture/Screenshot.h"
#include "frontends/runfile/RecordingDisplay.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "frontends/sdl/PlayerWindow.h"
#include "frontends/signals/StopSignals.h"
#include "headless/Timeline.h"
#include "platform/StandardInput.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

// Standard descriptors the program was started without are opened on /dev/null, before
// anything else opens a file or a socket: otherwise the X connection could become "standard
// input", or messages could go into it.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void SaveScreenshot(const std::filesystem::path& folder, const gw::Frame& native, const gw::ShownPicture& shown) {
  try {
    const gw::ScreenshotFiles files =
        gw::WriteScreenshot(folder, std::time(nullptr), native, shown.width, shown.height, shown.argb.data());
    std::printf("gnarfelwump: screenshot of the picture at %s s: %s (as shown), %s (native)\n",
                gw::VirtualSeconds(native.atNs).c_str(), files.shown.c_str(), files.native.c_str());
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  FillClosedStandardDescriptors();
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
  std::optional<gw::RunRecord> replay;
  if (o.replayPath) {
    if (o.clockHundredths) return gw::PlayerUsageError("--clock cannot be given with --replay: the run file holds the clock");
    try {
      replay = gw::ReadRunFile(*o.replayPath);
    } catch (const gw::RunFileError& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", gw::Describe(*o.replayPath, e).c_str());
      return 2;
    }
  }
  const int64_t clock = replay ? replay->clockHundredths : o.clockHundredths.value_or(gw::LocalTimeHundredths());
  std::optional<gw::RunFileWriter> recorder;
  if (o.recordPath) {
    try {
      recorder.emplace(*o.recordPath, clock);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
      return 1;
    }
  }
  const std::filesystem::path screenshots = o.screenshotDir ? std::filesystem::path(*o.screenshotDir) : gw::DefaultScreenshotFolder();

  gw::CatchStopSignals(gw::RepeatedSignal::EndsProcess);
  std::unique_ptr<gw::PlayerWindow> display;
  try {
    display = gw::OpenPlayerWindow(gw::SdlDisplayOptions{o.fullscreen, o.monitor});
  } catch (const gw::NoDisplayError& e) {
    std::fprintf(stderr, "gnarfelwump: no display available (%s); try gnarfelwump-render to render the demo to files\n",
                 e.what());
    return 1;
  } catch (const gw::NoSuchMonitorError& e) {
    return gw::PlayerUsageError(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
    return 1;
  }
  display->SetScreenshotSink([&screenshots](const gw::Frame& native, const gw::ShownPicture& shown) {
    SaveScreenshot(screenshots, native, shown);
  });
  if (keysFromStandardInput) {
    std::fprintf(stderr, "gnarfelwump: keys come from standard input (--keyboard keeps the keyboard in charge)\n");
  }

  gw::Display* shown = display.get();
  std::optional<gw::ReplayDisplay> replaying;
  if (replay) shown = &replaying.emplace(*shown, *replay);
  std::optional<gw::RecordingDisplay> recording;
  if (recorder) shown = &recording.emplace(*shown, *recorder);

  gw::MachineSettings settings;
  settings.clockAtStartHundredths = clock;
  if (keysFromStandardInput) settings.standardInputFd = STDIN_FILENO;
  gw::Machine machine(*shown, settings);
  int status = 1;
  try {
    status = gw::RunProgram(machine, gw::RunDemo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
  }
  if (recording) {
    recording->Finish(machine.Now());
    if (!recorder->Error().empty()) {
      std::fprintf(stderr, "gnarfelwump: %s\n", recorder->Error().c_str());
      if (status == 0) status = 1;
    }
  }
  return status;
}
