// gnarfelwump-render: the demo run headless on the virtual clock, written to files.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "Options.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/Render.h"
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
  gw::ParsedOptions options = gw::ParseOptions(argc, argv);
  if (!options.request) return options.status;
  // The bar and the closing line are for a person watching; scripts get silence.
  options.request->progress = !options.quiet && isatty(STDERR_FILENO);
  options.request->summary = options.request->progress;
  try {
    return gw::Render(*options.request).status;
  } catch (const gw::Interrupted& stop) {
    return Stopped(stop.signal);
  } catch (const std::exception& e) {
    // A failed write caused by a signal (SIGXFSZ, SIGPIPE) is reported as the signal.
    if (gw::StopSignal() != 0) return Stopped(gw::StopSignal());
    std::fprintf(stderr, "gnarfelwump-render: %s\n", e.what());
    return 1;
  }
}
