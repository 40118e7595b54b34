// SPDX-License-Identifier: GPL-2.0-or-later
// The two ways a render stops short besides the demo's own end.
#pragma once

#include <stdexcept>

namespace gw {

// An output that cannot be written: a fault of the environment, not of the arguments. The
// message is one line for the user.
struct CaptureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A request that only the run shows to be wrong, such as a cut that holds no frame: a usage
// error (status 2), found before any output is touched. The message is one line for the user.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The user asked the render to stop (SIGINT or SIGTERM).
struct Interrupted {
  int signal = 0;
};

}  // namespace gw
