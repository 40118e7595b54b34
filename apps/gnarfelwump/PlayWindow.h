// SPDX-License-Identifier: GPL-2.0-or-later
// The player's run in its window.
#pragma once

#include "Options.h"

namespace gw {

// Plays the demo in a window as the options say; returns the program's exit status.
// `standardInputRedirected`: standard input was a file or a pipe when the program started.
int PlayInWindow(const PlayerOptions& options, bool standardInputRedirected);

}  // namespace gw
