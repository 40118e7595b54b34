// SIGINT and SIGTERM ask the render to stop: the render looks between frames and while it
// waits, and unwinds so that every staged output is removed and the ffmpeg child is reaped.
#pragma once

namespace gw {

// Notes SIGINT and SIGTERM (a blocked write returns) and ignores SIGPIPE, so that a vanished
// ffmpeg shows as a failed write.
void InstallInterruptHandlers();
// Throws Interrupted once a signal asked to stop.
void ThrowIfInterrupted();

}  // namespace gw
