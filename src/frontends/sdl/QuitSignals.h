// SIGINT and SIGTERM as a request to quit: the run then ends as EndProgram ends it. A second
// signal of the same kind ends the process at once, in case the first one goes unheard.
#pragma once

namespace gw {

void CatchQuitSignals();
bool QuitSignalled();

}  // namespace gw
