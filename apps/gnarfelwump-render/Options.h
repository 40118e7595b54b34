// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of gnarfelwump-render.
#pragma once

#include <optional>
#include <string>

#include "frontends/capture/Render.h"

namespace gw {

struct ParsedOptions {
  std::optional<RenderRequest> request;  // nothing: exit with `status` (help, version, errors)
  int status = 0;
  bool quiet = false;
};

// Parses the arguments; help and version go to standard output, a usage error is one line on
// standard error (status 2).
ParsedOptions ParseOptions(int argc, char** argv);

}  // namespace gw
