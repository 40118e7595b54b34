// SPDX-License-Identifier: GPL-2.0-or-later
// Every signal that ends a program by default and asks for an end (HUP, INT, QUIT, TERM, ALRM,
// USR1, USR2, PIPE, XFSZ) asks the render to stop: the render looks between frames and while it
// waits, and unwinds so that every staged output is removed.
#pragma once

#include <string>

namespace gw {

// Notes those signals (a blocked call returns).
void InstallInterruptHandlers();
// Blocks them in a worker thread (every thread of the frame pipeline), so that they reach the
// main thread.
void BlockInterruptSignals();
// Throws Interrupted once a signal asked to stop.
void ThrowIfInterrupted();
// "SIGTERM"; for a signal that reports a fault, its description too: "SIGSEGV (Segmentation fault)".
std::string SignalName(int signal);

}  // namespace gw
