// SPDX-License-Identifier: GPL-2.0-or-later
// Xlib ends the process on any X error unless a handler is set. While the window closes, one
// error is expected: SDL wakes its own event wait by sending the window an event over a second
// connection, and one sent for the last key (Ctrl+Q) can reach the server after the window is
// gone. The error comes back when SDL closes that connection, and would turn a quit into
// status 1.
#pragma once

namespace gw {

// Sets the player's handler. Called before SDL starts its X11 driver, which passes errors on to
// the handler it found and puts that one back before it closes its connections. Until
// ClosingWindow, errors are handled as Xlib does by default.
void CatchXErrors();
// From here on X errors do not end the process: the wakeup that missed the closed window is
// passed over, anything else is reported in one line.
void ClosingWindow();
// Xlib's handling as it was before CatchXErrors.
void RestoreXErrors();

}  // namespace gw
