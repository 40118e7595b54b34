#include "frontends/capture/Interrupt.h"

#include <csignal>

#include "frontends/capture/CaptureError.h"

namespace gw {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) { gSignal = signal; }

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int InterruptSignal() { return gSignal; }

void ThrowIfInterrupted() {
  if (gSignal != 0) throw Interrupted{gSignal};
}

}  // namespace gw
