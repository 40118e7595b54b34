// SIGINT and SIGTERM as a request to stop, for both programs: the handler only notes the
// signal, and the program looks at the note where it can stop cleanly (the player ends the run
// as EndProgram does, the render unwinds and removes what it staged).
#pragma once

namespace gw {

enum class RepeatedSignal {
  Noted,         // every signal is only noted (the render, which must always clean up)
  EndsProcess,   // a second one has its default effect, in case the first goes unheard
};

// Installs the handlers, without SA_RESTART, so that a blocked call returns when a signal comes.
void CatchStopSignals(RepeatedSignal repeated);
// The signal that asked to stop, or 0.
int StopSignal();

}  // namespace gw
