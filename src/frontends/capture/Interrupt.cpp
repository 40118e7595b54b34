// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Interrupt.h"

#include <pthread.h>
#include <string.h>

#include <algorithm>

#include "frontends/capture/CaptureError.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

void InstallInterruptHandlers() { CatchStopSignals(RepeatedSignal::Noted, kEndingSignals); }

void BlockInterruptSignals() { BlockStopSignals(kEndingSignals); }

InterruptSignalsBlocked::InterruptSignalsBlocked() {
  // With a null new set the call changes nothing and only reads the mask, so the destructor has
  // the caller's own mask to put back.
  pthread_sigmask(SIG_SETMASK, nullptr, &previous_);
  BlockInterruptSignals();
}

// Restores the saved mask instead of unblocking by name: a signal the thread had blocked
// beforehand stays blocked, and guards can nest.
InterruptSignalsBlocked::~InterruptSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void ThrowIfInterrupted() {
  if (const int signal = StopSignal(); signal != 0) throw Interrupted{signal};
}

std::string SignalName(int signal) {
  // Null for a number without an abbreviation, such as a real-time signal, which is then named by
  // its number.
  const char* abbreviation = sigabbrev_np(signal);
  std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  if (std::find(kEndingSignals.begin(), kEndingSignals.end(), signal) != kEndingSignals.end()) return name;
  const char* description = sigdescr_np(signal);
  return description ? name + " (" + description + ")" : name;
}

}  // namespace gw
