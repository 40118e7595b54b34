#include "frontends/capture/Progress.h"

#include <cstdio>

namespace gw {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(200);
}

Progress::Progress(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()), next_(start_) {}

Progress::~Progress() { Done(); }

std::string Progress::Line(std::string_view scene, int64_t virtualNs, int64_t frames, double hostSeconds) {
  const double seconds = double(virtualNs) / 1e9;
  char line[160];
  if (hostSeconds >= 0.05) {
    std::snprintf(line, sizeof line, "%-9.*s %8.2f s  %7lld frames  %6.1fx real time", int(scene.size()), scene.data(),
                  seconds, static_cast<long long>(frames), seconds / hostSeconds);
  } else {
    std::snprintf(line, sizeof line, "%-9.*s %8.2f s  %7lld frames", int(scene.size()), scene.data(), seconds,
                  static_cast<long long>(frames));
  }
  return line;
}

void Progress::Update(std::string_view scene, int64_t virtualNs, int64_t frames) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kInterval;
  const double host = std::chrono::duration<double>(now - start_).count();
  std::fprintf(stderr, "\r%s\033[K", Line(scene, virtualNs, frames, host).c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Done() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace gw
