// SPDX-License-Identifier: GPL-2.0-or-later
// The render's speed and memory over the whole run (clock 12:00:00): snapshots only, PNG
// frames, .mkv and .mp4. Each run happens in a child process of its own, so that its peak
// resident memory is its own; ffmpeg's peak is reported apart.
//   x_realtime  virtual seconds rendered per host second
//   peak_rss_MB the render's peak resident memory; ffmpeg_rss_MB that of its ffmpeg child
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontends/capture/Render.h"

namespace {

namespace fs = std::filesystem;

// Times a whole render for each output kind and measures its memory. The benchmarks call
// RenderWholeRun, which builds one request around a temporary folder and hands it to RunInChild in
// every iteration. The child renders, reads its resource usage and sends a Figures back through a
// pipe; the parent turns that into counters and stops at a status other than 0. The time comes
// from the parent's clock, so it also covers the fork and the child's end.
struct Figures {
  int64_t endNs = 0;
  long peakKb = 0, childPeakKb = 0;
  int status = -1;
};

Figures RunInChild(const gw::RenderRequest& request) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Figures f;
    try {
      f.endNs = gw::Render(request).endNs;
      f.status = 0;
    } catch (...) {
      f.status = 1;
    }
    // RUSAGE_CHILDREN covers only children already waited for, and its ru_maxrss is that of the
    // largest one, not a sum.
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    f.peakKb = self.ru_maxrss;
    f.childPeakKb = children.ru_maxrss;
    // Fork leaves both sides with the same struct layout, so the raw bytes can be read back as
    // they are. _exit skips the exit handlers and stdio flushing inherited from the benchmark.
    if (::write(fds[1], &f, sizeof f) != ssize_t(sizeof f)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  Figures f;
  // Blocks until the child writes or ends. As the parent's own write end is closed, a child that
  // dies early gives end of file, a short read and so status 1.
  if (::read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) f.status = 1;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return f;
}

void RenderWholeRun(benchmark::State& state, gw::OutputKind kind, const char* output) {
  char folder[] = "/tmp/gnarf-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  gw::RenderRequest request;
  // An hour is 360,000 hundredths, so noon is 4,320,000.
  request.clockHundredths = 12 * 360'000;
  request.kind = kind;
  request.fps = gw::DefaultFps(kind);
  request.size = gw::DefaultSize(kind);
  if (kind != gw::OutputKind::None) request.output = (fs::path(folder) / output).string();
  request.snapshots = (fs::path(folder) / "snapshots").string();
  Figures figures;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    figures = RunInChild(request);
    const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(host);
    if (figures.status != 0) {
      state.SkipWithError("render failed");
      break;
    }
    // Counters are overwritten in each iteration, so the last one's figures are reported. A run of
    // 120 virtual seconds done in 10 host seconds gives x_realtime 12.
    state.counters["virtual_s"] = double(figures.endNs) / 1e9;
    state.counters["x_realtime"] = double(figures.endNs) / 1e9 / host;
    state.counters["peak_rss_MB"] = double(figures.peakKb) / 1024;
    if (gw::IsVideo(kind)) state.counters["ffmpeg_rss_MB"] = double(figures.childPeakKb) / 1024;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void BM_SnapshotsOnly(benchmark::State& state) { RenderWholeRun(state, gw::OutputKind::None, ""); }
void BM_PngFrames(benchmark::State& state) { RenderWholeRun(state, gw::OutputKind::PngFrames, "frames/"); }
void BM_Mkv(benchmark::State& state) { RenderWholeRun(state, gw::OutputKind::Mkv, "run.mkv"); }
void BM_Mp4(benchmark::State& state) { RenderWholeRun(state, gw::OutputKind::Mp4, "run.mp4"); }

BENCHMARK(BM_SnapshotsOnly)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_PngFrames)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Mkv)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Mp4)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
