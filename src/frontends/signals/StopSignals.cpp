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
  for (int s : signals) {
    // A signal the program was started with ignored (nohup, `trap '' INT`, a background job of
    // a script) stays ignored: whoever started it set it aside on purpose.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void BlockStopSignals(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int StopSignal() { return gSignal; }

}  // namespace gw
