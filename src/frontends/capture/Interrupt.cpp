#include "frontends/capture/Interrupt.h"

#include <csignal>

#include "frontends/capture/CaptureError.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

void InstallInterruptHandlers() {
  CatchStopSignals(RepeatedSignal::Noted);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void ThrowIfInterrupted() {
  if (const int signal = StopSignal(); signal != 0) throw Interrupted{signal};
}

}  // namespace gw
