// SPDX-License-Identifier: GPL-2.0-or-later
// Standard input, output and error a program was started without.
#pragma once

namespace gw {

struct ClosedStandardDescriptors {
  bool input = false, output = false, error = false;
};

// Opens each of descriptors 0 to 2 that is closed on /dev/null, before anything else opens a
// file or a socket: otherwise a lock file or the X connection could become "standard output",
// and messages or the timeline would go into it. Says which were closed.
ClosedStandardDescriptors FillClosedStandardDescriptors();

}  // namespace gw
