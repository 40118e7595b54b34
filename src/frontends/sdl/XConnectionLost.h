// SPDX-License-Identifier: GPL-2.0-or-later
// Xlib ends the process when the connection to the X server breaks (the server stopped, the
// session ended), after a message of its own. The player ends the run first, as a quit does.
#pragma once

namespace gw {

// From now on a lost X connection calls `end`, which must end the process (it is called from
// inside Xlib, which cannot go on); should it return, the process ends with status 1.
void WhenXConnectionIsLost(void (*end)());

}  // namespace gw
