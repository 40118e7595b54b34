// gnarfelwump: the demo in a full-screen window.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "common/ClockOption.h"
#include "driver/RunDemo.h"
#include "frontends/sdl/SdlDisplay.h"
#include "frontends/signals/StopSignals.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

int main(int argc, char** argv) {
  CLI::App app{"Plays the Gnarfelwump demo full-screen; Alt+Enter switches to a window and back.", "gnarfelwump"};
  app.set_help_flag("--help", "print this help and exit");
  app.set_version_flag("--version", std::string("gnarfelwump ") + GNARF_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      // --help or --version: a text that cannot be written is a failure, not a success.
      app.exit(e);
      if (!std::cout.flush()) {
        std::fprintf(stderr, "gnarfelwump: cannot write to standard output\n");
        return 1;
      }
      return 0;
    }
    std::fprintf(stderr, "gnarfelwump: %s\nTry 'gnarfelwump --help'.\n", e.what());
    return 2;
  }

  gw::CatchStopSignals(gw::RepeatedSignal::EndsProcess);
  std::unique_ptr<gw::SdlDisplay> display;
  try {
    display = std::make_unique<gw::SdlDisplay>();
  } catch (const gw::NoDisplayError& e) {
    std::fprintf(stderr, "gnarfelwump: no display available (%s); try gnarfelwump-render to render the demo to files\n",
                 e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
    return 1;
  }

  gw::MachineSettings settings;
  settings.clockAtStartHundredths = gw::LocalTimeHundredths();
  settings.standardInputFd = 0;  // feeds the keyboard poll when it is not a terminal
  gw::Machine machine(*display, settings);
  try {
    return gw::RunProgram(machine, gw::RunDemo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump: %s\n", e.what());
    return 1;
  }
}
