#include "frontends/signals/StopSignals.h"

#include <csignal>

namespace gw {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) { gSignal = signal; }

}  // namespace

void CatchStopSignals(RepeatedSignal repeated) {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = repeated == RepeatedSignal::EndsProcess ? SA_RESETHAND : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return gSignal; }

}  // namespace gw
