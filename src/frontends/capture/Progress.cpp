// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gw {

namespace {
// Draws a one-line status on standard error and rewrites it in place. Update drops calls that come
// too soon, joins the totals fixed at construction with the caller's counts in a Figures, and has
// Line turn that into text; Line reads no member, so the same figures give the same text. Done
// erases the line only if one is showing, and the destructor calls it, so the bar also goes when
// an exception ends a pass.
constexpr auto kInterval = std::chrono::milliseconds(200);

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}
}  // namespace

std::string Clock(double seconds) {
  // Rounding comes before the split into minutes and seconds, so 59.6 gives "1:00" and not "0:60";
  // negative times count as zero.
  const long long s = std::llround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

Progress::Progress(bool enabled, int64_t totalNs, int64_t totalFrames, int64_t totalWork)
    : enabled_(enabled), totalNs_(totalNs), totalFrames_(totalFrames), totalWork_(totalWork > 0 ? totalWork : totalFrames),
      start_(std::chrono::steady_clock::now()),
      next_(start_) {}

Progress::~Progress() { Done(); }

std::string Progress::Line(const Figures& f) {
  const double seconds = double(f.virtualNs) / 1e9;
  // Speed and time left once there is enough to judge by.
  const bool timed = f.hostSeconds >= 0.2 && seconds > 0;
  const double speed = timed ? seconds / f.hostSeconds : 0;
  char frames[64];
  if (f.totalFrames > 0) {
    std::snprintf(frames, sizeof frames, "%lld/%lld frames", static_cast<long long>(f.frames),
                  static_cast<long long>(f.totalFrames));
  } else {
    std::snprintf(frames, sizeof frames, "%lld frames", static_cast<long long>(f.frames));
  }
  std::string tail = "  " + std::string(frames);
  const int64_t totalWork = f.totalWork > 0 ? f.totalWork : f.totalFrames;
  // Done and total switch to frames together, so both stay in one unit. The clamp also turns the
  // INT64_MAX that RunPass sends at the end into exactly the total.
  const int64_t work = std::clamp<int64_t>(f.totalWork > 0 ? f.work : f.frames, 0, std::max<int64_t>(totalWork, 0));
  if (timed) {
    char text[48];
    std::snprintf(text, sizeof text, "  %.1fx", speed);
    tail += text;
    // The work left at the pace of the work done; without a count of work, the virtual time left.
    if (totalWork > 0 && work > 0) {
      // With 200 of 1000 pictures done in 10 s, 10 * 800 / 200 gives "0:40 left".
      tail += "  " + Clock(f.hostSeconds * double(totalWork - work) / double(work)) + " left";
    } else if (totalWork <= 0 && f.totalNs > 0) {
      tail += "  " + Clock(double(f.totalNs - f.virtualNs) / 1e9 / speed) + " left";
    }
  }
  char head[48];
  // A string_view need not end in a null, so the precision bounds the read.
  std::snprintf(head, sizeof head, "%-9.*s", int(std::min<size_t>(f.scene.size(), 12)), f.scene.data());
  if (f.totalNs <= 0) {
    char at[32];
    std::snprintf(at, sizeof at, " %8.2f s", seconds);
    return (std::string(head) + at + tail).substr(0, size_t(std::max(0, f.width - 1)));
  }
  const double share = std::clamp(totalWork > 0 ? double(work) / double(totalWork) : double(f.virtualNs) / double(f.totalNs),
                                  0.0, 1.0);
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%", int(share * 100));
  // The bar takes what the text leaves, 10 to 40 cells.
  const int room = f.width - 1 - int(std::string(head).size()) - 3 - int(std::string(percent).size()) - int(tail.size());
  const int cells = std::clamp(room, 10, 40);
  const int full = int(share * cells);
  std::string bar = " [" + std::string(size_t(full), '#') + std::string(size_t(cells - full), '.') + "]";
  // On a narrow terminal the 10-cell minimum can overflow the width; a wrapped line could not be
  // rewritten, since \r returns only to the start of the last row.
  return (std::string(head) + bar + percent + tail).substr(0, size_t(std::max(0, f.width - 1)));
}

void Progress::Update(std::string_view scene, int64_t virtualNs, int64_t frames, int64_t work, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_ && !force) return;
  next_ = now + kInterval;
  Figures f;
  f.scene = scene;
  f.virtualNs = virtualNs;
  f.totalNs = totalNs_;
  f.frames = frames;
  f.totalFrames = totalFrames_;
  f.work = work < 0 ? frames : work;
  f.totalWork = work < 0 ? totalFrames_ : totalWork_;
  f.hostSeconds = std::chrono::duration<double>(now - start_).count();
  f.width = TerminalWidth();
  // \033[K erases what a longer line before this one left behind.
  std::fprintf(stderr, "\r%s\033[K", Line(f).c_str());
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
