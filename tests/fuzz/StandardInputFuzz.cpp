// SPDX-License-Identifier: GPL-2.0-or-later
// Redirected standard input through PollKey: any bytes, arriving in any chunks while the
// program polls. Every poll gives the next byte, or nothing when none is waiting yet; the end
// of the input ends the program with status 0, and never earlier.
#include <fcntl.h>
#include <unistd.h>

#include "FuzzMachine.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

int gWriteEnd = -1;
std::string gBytes;
size_t gWritten = 0, gTaken = 0;

void CloseWriteEnd() {
  if (gWriteEnd >= 0) close(gWriteEnd);
  gWriteEnd = -1;
}

void Polls(Arguments& a) {
  for (;;) {
    if (gWritten < gBytes.size() && (a.Flag() || !a.More())) {
      const size_t chunk = std::min(gBytes.size() - gWritten, size_t(a.Choice(300)) + 1);
      Check(write(gWriteEnd, gBytes.data() + gWritten, chunk) == ssize_t(chunk), "the pipe took less");
      gWritten += chunk;
    }
    if (gWritten == gBytes.size() && (a.Flag() || !a.More())) CloseWriteEnd();
    const std::string key = PollKey();  // ends the program once the input is over
    if (key.empty()) {
      Check(gTaken == gWritten && gWriteEnd >= 0, "PollKey gave nothing although input was there or over");
    } else {
      Check(key.size() == 1 && gTaken < gWritten && key[0] == gBytes[gTaken], "PollKey gave another byte");
      ++gTaken;
    }
  }
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gw::fuzz;
  Arguments arguments(data, size);
  FuzzedDataProvider& raw = arguments.Raw();
  gBytes = raw.ConsumeBytesAsString(raw.ConsumeIntegralInRange<size_t>(0, raw.remaining_bytes()));
  gWritten = gTaken = 0;
  int ends[2];
  Check(pipe(ends) == 0, "no pipe");
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  gWriteEnd = ends[1];
  RunOptions options;
  options.standardInputFd = ends[0];
  const int status = RunOnFreshMachine(arguments, Polls, options);
  Check(status == 0 && gTaken == gBytes.size() && gWriteEnd < 0, "the program ended before its input did");
  close(ends[0]);
  CloseWriteEnd();
  return 0;
}
