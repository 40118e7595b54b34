// SPDX-License-Identifier: GPL-2.0-or-later
// Signals as a request to stop, for both programs: the handler only notes the signal, and the
// program looks at the note where it can stop cleanly (the player ends the run as EndProgram
// does, the render unwinds and removes what it staged).
#pragma once

#include <csignal>
#include <initializer_list>

namespace gw {

enum class RepeatedSignal {
  Noted,         // every signal is only noted (the render, which must always clean up)
  EndsProcess,   // a second one has its default effect, in case the first goes unheard
};

// Every signal whose default effect ends the process and that asks for an end rather than
// reports a fault: a closed terminal, Ctrl+C, Ctrl+\, kill, a timer, the user signals, a
// vanished reader, a file-size limit.
inline constexpr std::initializer_list<int> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM,
                                                              SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ};

// Installs the handlers for `signals`, without SA_RESTART, so that a blocked call returns when
// a signal comes. A signal that is ignored when the program starts is left ignored.
void CatchStopSignals(RepeatedSignal repeated, std::initializer_list<int> signals = {SIGINT, SIGTERM});
// Blocks `signals` in the calling thread, so that they are noted by another one.
void BlockStopSignals(std::initializer_list<int> signals);
// The first signal that asked to stop, or 0.
int StopSignal();

}  // namespace gw
