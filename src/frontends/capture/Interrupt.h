// SIGINT and SIGTERM ask the render to stop: the handler only notes the signal; the render
// looks at it between frames and while it waits, and unwinds so that every staged output is
// removed and the ffmpeg child is reaped.
#pragma once

namespace gw {

// Installs the handlers (without SA_RESTART, so a blocked write returns) and ignores SIGPIPE,
// so that a vanished ffmpeg shows as a failed write.
void InstallInterruptHandlers();
// The signal that asked to stop, or 0.
int InterruptSignal();
// Throws Interrupted once a signal asked to stop.
void ThrowIfInterrupted();

}  // namespace gw
