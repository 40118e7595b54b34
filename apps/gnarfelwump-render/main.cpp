// gnarfelwump-render: the demo run headless on the virtual clock, written to files.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/capture/HeadlessDisplay.h"
#include "frontends/capture/PngWriter.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace fs = std::filesystem;

namespace {

// "HH:MM:SS" or "HH:MM:SS.cc" as hundredths since midnight.
std::optional<int64_t> ParseClock(const std::string& text) {
  int h = 0, m = 0, s = 0, c = 0;
  char tail = 0;
  int n = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &n) != 3 || n != 8) return std::nullopt;
  if (text.size() > 8) {
    int n2 = 0;
    if (text.size() != 11 || std::sscanf(text.c_str() + 8, ".%2d%n%c", &c, &n2, &tail) != 1 || n2 != 3) return std::nullopt;
  }
  for (char ch : text) {
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == ':' || ch == '.')) return std::nullopt;
  }
  if (h > 23 || m > 59 || s > 59 || c > 99) return std::nullopt;
  return ((int64_t(h) * 60 + m) * 60 + s) * 100 + c;
}

int64_t NowHundredths() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}

class RenderObserver : public gw::RunObserver {
 public:
  RenderObserver(std::optional<fs::path> snapshots, bool timeline) : snapshots_(std::move(snapshots)), timeline_(timeline) {}

  void SceneStarts(std::string_view name, int64_t atNs) override {
    ++index_;
    startNs_ = atNs;
    (void)name;
  }
  void SceneEnds(std::string_view name, int64_t atNs, const gw::Frame& screen) override {
    if (snapshots_) {
      char file[64];
      std::snprintf(file, sizeof file, "%02d-%.*s.png", index_, int(name.size()), name.data());
      gw::WriteIndexedPng((*snapshots_ / file).string(), screen);
    }
    if (timeline_) std::printf("%.*s %.6f %.6f\n", int(name.size()), name.data(), double(startNs_) / 1e9, double(atNs) / 1e9);
  }

 private:
  std::optional<fs::path> snapshots_;
  bool timeline_;
  int index_ = 0;
  int64_t startNs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders the Gnarfelwump demo headless on its virtual clock: PNG frames, snapshots, a timeline.",
               "gnarfelwump-render"};
  std::string output;
  std::string clockText;
  std::vector<double> keySeconds;
  std::string snapshotsDir;
  bool timeline = false;
  bool quiet = false;
  app.add_option("OUTPUT", output, "DIR/ for one PNG per frame");
  app.add_option("--clock", clockText, "time of day the PC's clock shows at start, HH:MM:SS[.cc] (default: now)");
  app.add_option("--key", keySeconds, "a key goes down at this virtual moment in seconds (repeatable)")->check(CLI::Range(0.0, 1e6));
  app.add_option("--snapshots", snapshotsDir, "write the screen at the end of every scene into DIR");
  app.add_flag("--timeline", timeline, "print each scene's start and end on standard output");
  app.add_flag("--quiet", quiet, "no progress line");
  app.set_version_flag("--version", std::string("gnarfelwump-render ") + GNARF_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "gnarfelwump-render: %s\nTry 'gnarfelwump-render --help'.\n", e.what());
    return 2;
  }
  // ... parsing checks follow
  int64_t clock = NowHundredths();
  if (!clockText.empty()) {
    std::optional<int64_t> parsed = ParseClock(clockText);
    if (!parsed) {
      std::fprintf(stderr, "gnarfelwump-render: --clock wants HH:MM:SS or HH:MM:SS.cc, not '%s'\n", clockText.c_str());
      return 2;
    }
    clock = *parsed;
  }
  if (output.empty() && snapshotsDir.empty() && !timeline) {
    std::fprintf(stderr, "gnarfelwump-render: nothing to write: give OUTPUT, --snapshots or --timeline\nTry 'gnarfelwump-render --help'.\n");
    return 2;
  }
  std::vector<gw::KeyEvent> keys;
  for (double s : keySeconds) keys.push_back({int64_t(std::llround(s * 1e9)), " "});
  gw::HeadlessDisplay display(keys);
  std::optional<fs::path> snapshots;
  if (!snapshotsDir.empty()) {
    std::error_code ec;
    fs::create_directories(snapshotsDir, ec);
    snapshots = fs::path(snapshotsDir);
  }
  int frameNo = 0;
  if (!output.empty()) {
    display.SetFrameSink([&](const gw::Frame& frame) {
      char file[64];
      std::snprintf(file, sizeof file, "frame-%06d.png", ++frameNo);
      gw::WriteIndexedPng((fs::path(output) / file).string(), frame, {true});
    });
  }
  RenderObserver observer(snapshots, timeline);
  gw::MachineSettings settings;
  settings.clockAtStartHundredths = clock;
  gw::Machine machine(display, settings);
  machine.observer = &observer;
  try {
    gw::RunProgram(machine, gw::RunDemo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gnarfelwump-render: %s\n", e.what());
    return 1;
  }
  (void)quiet;
  return 0;
}
