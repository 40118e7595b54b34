// gnarfelwump-render: the demo run headless on the virtual clock, written to files.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "Options.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/Render.h"

int main(int argc, char** argv) {
  gw::ParsedOptions options = gw::ParseOptions(argc, argv);
  if (!options.request) return options.status;
  options.request->progress = !options.quiet && isatty(STDERR_FILENO);
  gw::InstallInterruptHandlers();
  try {
    return gw::Render(*options.request).status;
  } catch (const gw::Interrupted& stop) {
    std::fprintf(stderr, "gnarfelwump-render: interrupted; nothing was written\n");
    return 128 + stop.signal;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump-render: %s\n", e.what());
    return 1;
  }
}
