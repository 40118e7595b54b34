// SPDX-License-Identifier: GPL-2.0-or-later
// Every signal that ends a program by default and asks for an end (HUP, INT, QUIT, TERM, ALRM,
// USR1, USR2, PIPE, XFSZ) asks the render to stop: the render looks between frames and while it
// waits, and unwinds so that every staged output is removed.
#pragma once

#include <signal.h>

#include <string>

namespace gw {

// Notes those signals (a blocked call returns).
void InstallInterruptHandlers();
// Blocks them in a worker thread (every thread of the frame pipeline), so that they reach the
// main thread.
void BlockInterruptSignals();
// Blocks them in the calling thread while it lives, so that the threads a library starts
// meanwhile (an encoder starts its own as it opens) block them too; then unblocks them, and a
// signal that came in the meantime is noted.
class InterruptSignalsBlocked {
 public:
  InterruptSignalsBlocked();
  ~InterruptSignalsBlocked();
  InterruptSignalsBlocked(const InterruptSignalsBlocked&) = delete;
  InterruptSignalsBlocked& operator=(const InterruptSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};
// Throws Interrupted once a signal asked to stop.
void ThrowIfInterrupted();
// "SIGTERM"; for a signal that reports a fault, its description too: "SIGSEGV (Segmentation fault)".
std::string SignalName(int signal);

}  // namespace gw
