// The command line of gnarfelwump-render.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontends/capture/Render.h"

namespace gw {

// "HH:MM:SS" or "HH:MM:SS.cc" (the hour may have one digit) as hundredths since midnight.
std::optional<int64_t> ParseClock(std::string_view text);
// Seconds of virtual time as plain decimals ("2", "1.25"), 0 to 86400, as nanoseconds.
std::optional<int64_t> ParseSeconds(std::string_view text);
// A whole number of plain digits within min..max.
std::optional<int64_t> ParseWhole(std::string_view text, int64_t min, int64_t max);
// "WxH": two even numbers from 2 to 8192.
std::optional<FrameSize> ParseSize(std::string_view text);

struct ParsedOptions {
  std::optional<RenderRequest> request;  // nothing: exit with `status` (help, version, errors)
  int status = 0;
  bool quiet = false;
};

// Parses the arguments; help and version go to standard output, a usage error is one line on
// standard error (status 2).
ParsedOptions ParseOptions(int argc, char** argv);

}  // namespace gw
