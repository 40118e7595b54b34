// SPDX-License-Identifier: GPL-2.0-or-later
// Run files from anywhere: any bytes are either refused with a line number within the text, or
// read as a run that keeps the file's rules and (when whole) comes back the same through the
// writer.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/runfile/RunFile.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "run-file fuzz: %s\n", what);
    std::abort();
  }
}

const std::string& ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/gnarfelwump-run-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    Check(fd >= 0, "no scratch file");
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gw::RunRecord run;
  try {
    run = gw::ParseRunFile(text);
  } catch (const gw::RunFileError& e) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    Check(e.line >= 1 && e.line <= lines, "a refusal names a line the text does not have");
    return 0;
  }
  Check(run.clockHundredths >= 0 && run.clockHundredths < 8'640'000, "a clock outside the day");
  int64_t last = 0;
  for (const gw::KeyEvent& key : run.keys) {
    Check(key.atNs >= last, "keys out of order");
    Check(key.code.size() <= 2, "a key of more than two bytes");
    last = key.atNs;
  }
  if (!run.quit) Check(run.endNs >= last, "an end before the last key");
  Check(last <= gw::kLatestRunNs && run.endNs <= gw::kLatestRunNs, "a moment past a day");
  if (run.cutShortAfter > 0) {
    // Cut short: the lines it plays are the version, the clock and its keys.
    Check(run.cutShortAfter == 2 + int(run.keys.size()), "a cut-short file plays other lines than its keys");
    return 0;
  }
  Check(run.endLine >= 3 + int(run.keys.size()), "the end before its keys");

  {
    gw::RunFileWriter writer(ScratchFile(), run.clockHundredths, true);
    for (const gw::KeyEvent& key : run.keys) writer.Key(key);
    writer.End(run.endNs, run.quit);
    Check(writer.Error().empty(), "the writer failed");
  }
  const gw::RunRecord again = gw::ReadRunFile(ScratchFile());
  Check(again.clockHundredths == run.clockHundredths && again.quit == run.quit && again.endNs == run.endNs &&
            again.keys.size() == run.keys.size(),
        "the run changed through the writer");
  for (size_t i = 0; i < run.keys.size(); ++i) {
    Check(again.keys[i].atNs == run.keys[i].atNs && again.keys[i].code == run.keys[i].code, "a key changed");
  }
  return 0;
}
