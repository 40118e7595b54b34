// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump-render: the demo run headless on the virtual clock, written to files.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "Options.h"
#include "common/CommandLine.h"
#include "common/StandardDescriptors.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/Render.h"
#include "frontends/runfile/ShownText.h"
#include "frontends/signals/StopSignals.h"

namespace {

int Stopped(int signal) {
  std::fprintf(stderr, "gnarfelwump-render: interrupted by %s; nothing was written\n", gw::SignalName(signal).c_str());
  return 128 + signal;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a signal that comes early is noted, not fatal.
  gw::InstallInterruptHandlers();
  // --help and --version into a closed standard output fail; opened on /dev/null they would not.
  gw::ParsedOptions options = gw::ParseOptions(argc, argv);
  if (!options.request) return options.status;
  const gw::ClosedStandardDescriptors closed = gw::FillClosedStandardDescriptors();
  if (options.request->timeline && closed.output) {
    std::fprintf(stderr, "gnarfelwump-render: --timeline writes to standard output, which is closed; nothing was written\n");
    return 1;
  }
  // The bar and the closing line are for a person watching; scripts get silence.
  options.request->progress = !options.quiet && isatty(STDERR_FILENO);
  options.request->summary = options.request->progress;
  try {
    return gw::Render(*options.request).status;
  } catch (const gw::RequestError& e) {
    return gw::UsageError("gnarfelwump-render", e.what());
  } catch (const gw::Interrupted& stop) {
    return Stopped(stop.signal);
  } catch (const std::bad_alloc&) {
    if (gw::StopSignal() != 0) return Stopped(gw::StopSignal());
    const gw::FrameSize size = options.request->size.width > 0 ? options.request->size : gw::FrameSize{640, 480};
    const int64_t mb = (int64_t(size.width) * size.height * 3 + 999'999) / 1'000'000;
    std::fprintf(stderr, "gnarfelwump-render: out of memory: a %dx%d frame takes %lld MB as RGB, and several are kept (try a smaller --size)\n",
                 size.width, size.height, static_cast<long long>(mb));
    return 1;
  } catch (const std::exception& e) {
    // A failed write caused by a signal (SIGXFSZ, SIGPIPE) ends as the signal, and says what failed.
    if (const int signal = gw::StopSignal(); signal != 0) {
      std::fprintf(stderr, "gnarfelwump-render: interrupted by %s: %s\n", gw::SignalName(signal).c_str(), gw::Shown(e.what()).c_str());
      return 128 + signal;
    }
    std::fprintf(stderr, "gnarfelwump-render: %s\n", gw::Shown(e.what()).c_str());
    return 1;
  }
}
