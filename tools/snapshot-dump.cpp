// SPDX-License-Identifier: GPL-2.0-or-later
// snapshot-dump: the whole run on the headless display, with the screen at the end of every
// scene and the timeline written as plain files, and nothing but the core and the standard
// library. So it builds wherever a C++20 compiler does (a cross compiler, emscripten for node)
// and its files can be compared byte for byte with a native build's.
//
//   snapshot-dump [--clock HH:MM:SS[.cc]] [--scroller-frames N] DIR
//
// DIR/NN-name.snap for each scene as in the render's snapshots, in this fixed format:
//   "GWSNAP 1\n", then "mode width height paletteSize\n" in decimal,
//   then paletteSize × 3 bytes (red, green, blue, 6 bits each),
//   then width × height bytes of colour attributes, top row first.
// DIR/timeline.txt: "name start end" a line, in virtual seconds with six decimals, as the
// render's --timeline prints. The defaults are the render's: 12:00:00 and one pass of the text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ClockOption.h"
#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "headless/ScrollerKey.h"
#include "headless/Timeline.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

using namespace gw;

[[noreturn]] void Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "snapshot-dump: %s\n", message.c_str());
  std::exit(status);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    Fail("cannot write " + path + ": " + std::strerror(errno));
  }
}

class DumpObserver : public RunObserver {
 public:
  DumpObserver(HeadlessDisplay& display, std::string dir, int64_t scrollerFrames)
      : scrollerKey_(display, scrollerFrames), dir_(std::move(dir)) {}

  void SceneStarts(std::string_view name, int64_t atNs) override {
    ++index_;
    startNs_ = atNs;
    scrollerKey_.SceneStarts(name, atNs);
  }
  void SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) override {
    std::string bytes = "GWSNAP 1\n" + std::to_string(screen.mode) + ' ' + std::to_string(screen.width) + ' ' +
                        std::to_string(screen.height) + ' ' + std::to_string(screen.paletteSize) + '\n';
    for (int i = 0; i < screen.paletteSize; ++i) {
      const Rgb6& c = (*screen.palette)[size_t(i)];
      bytes += char(c.r);
      bytes += char(c.g);
      bytes += char(c.b);
    }
    bytes.append(reinterpret_cast<const char*>(screen.pixels), size_t(screen.width) * size_t(screen.height));
    char file[64];
    std::snprintf(file, sizeof file, "/%02d-%.*s.snap", index_, int(name.size()), name.data());
    WriteFile(dir_ + file, bytes);
    timeline_ += TimelineLine(name, startNs_, atNs);
  }
  void KeyPolled(int64_t atNs) override { scrollerKey_.KeyPolled(atNs); }
  void Finish() { WriteFile(dir_ + "/timeline.txt", timeline_); }

 private:
  ScrollerKey scrollerKey_;
  std::string dir_;
  int index_ = 0;
  int64_t startNs_ = 0;
  std::string timeline_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: snapshot-dump [--clock HH:MM:SS[.cc]] [--scroller-frames N] DIR";
  int64_t clock = kDefaultClockHundredths;
  int64_t scrollerFrames = kScrollerFramesPerPass;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--clock" || arg == "--scroller-frames") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--clock") {
        const auto parsed = ParseClock(value);
        if (!parsed) Fail(ClockProblem(value), 2);
        clock = *parsed;
      } else {
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || n < 0) Fail("--scroller-frames: not a frame count: " + value, 2);
        scrollerFrames = n;
      }
    } else if (dir.empty() && !arg.starts_with("-")) {
      dir = arg;
    } else {
      Fail(usage, 2);
    }
  }
  if (dir.empty()) Fail(usage, 2);

  HeadlessDisplay display;
  DumpObserver observer(display, dir, scrollerFrames);
  MachineSettings settings;
  settings.clockAtStartHundredths = clock;
  Machine machine(display, settings);
  machine.observer = &observer;
  const int status = RunProgram(machine, RunDemo);
  observer.Finish();
  return status;
}
