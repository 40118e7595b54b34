// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/signals/StopSignals.h"

#include <pthread.h>

namespace gw {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) {
  if (gSignal == 0) gSignal = signal;
}

}  // namespace

void CatchStopSignals(RepeatedSignal repeated, std::initializer_list<int> signals) {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = repeated == RepeatedSignal::EndsProcess ? SA_RESETHAND : 0;
  for (int s : signals) sigaction(s, &action, nullptr);
}

void BlockStopSignals(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int StopSignal() { return gSignal; }

}  // namespace gw
