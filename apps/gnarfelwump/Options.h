// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of gnarfelwump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/MomentLink.h"
#include "common/MomentOption.h"

namespace gw {

struct PlayerOptions {
  bool fullscreen = true;
  int monitor = 0;
  int windowScale = 0;                                // --scale N; 0: not given
  std::optional<std::pair<int, int>> windowSize;      // --window-size WxH
  bool integerScale = false;
  bool loop = false;                                  // play again at each end
  std::optional<int64_t> clockHundredths;  // nothing: the host's local time
  bool keyboard = false;                   // keys from the keyboard whatever standard input is
  std::optional<std::string> screenshotDir;
  std::optional<std::string> recordPath;
  bool force = false;                      // --record may replace an existing file
  std::optional<std::string> replayPath;
  std::optional<Moment> from;              // where the run starts to be shown
  std::optional<MomentLink> link;          // --link: a run and a moment, as the page's address holds them
};

struct ParsedPlayerOptions {
  std::optional<PlayerOptions> options;  // nothing: exit with `status` (help, version, errors)
  int status = 0;
};

// Parses the arguments; help and version go to standard output, a usage error is one line on
// standard error (status 2).
ParsedPlayerOptions ParsePlayerOptions(int argc, char** argv);

// A usage error: one line on standard error; returns status 2.
int PlayerUsageError(const std::string& problem);

}  // namespace gw
