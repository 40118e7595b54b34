#include "frontends/sdl/QuitSignals.h"

#include <csignal>

namespace gw {

namespace {

volatile std::sig_atomic_t gQuitSignalled = 0;

void OnQuitSignal(int) { gQuitSignalled = 1; }

}  // namespace

void CatchQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the next one has its default effect
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalled() { return gQuitSignalled != 0; }

}  // namespace gw
