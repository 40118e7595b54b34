// SPDX-License-Identifier: GPL-2.0-or-later
// The page's clip worker: plays a run file headless, as the render does, and hands the frames of
// a span to the worker's script (clip-worker.js), which encodes them. For a GIF the pictures and
// their delays are the render's GIF's (nearest scaling, a repeat lengthens the frame before it,
// delays in hundredths of the run's own moments); for a video each new picture, sharply scaled
// to RGBA, with its moment and length: a repeat is stored once, as the render's video does.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/capture/Scaling.h"
#include "frontends/runfile/ReplayDisplay.h"
#include "frontends/runfile/RunFile.h"
#include "headless/HeadlessDisplay.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

// One GIF frame: `width` x `height` indexed pixels at (left, top), the palette's 6-bit
// components, shown for `delay` hundredths.
EM_JS(void, GifFrame,
      (const uint8_t* pixels, int left, int top, int width, int height, const uint8_t* palette, int colours, int delay),
      { GwClipWorker.gifFrame(pixels, left, top, width, height, palette, colours, delay); });
// How far the run has got, in virtual ns.
EM_JS(void, Progress, (double atNs), { GwClipWorker.progress(atNs); });

inline int64_t Centiseconds(int64_t ns) { return (ns + 5'000'000) / 10'000'000; }

constexpr int kLongestDelay = 65535;  // hundredths in a GIF frame's 16-bit delay

// The render's GIF timing: a picture waits until the next different one (or the end) gives
// its delay; one shown for less than a hundredth never appears.
class GifClip {
 public:
  GifClip(int width, int height) : scaler_(width, height) {}

  void Write(const gw::Frame& frame) {
    const gw::OwnedFrame& picture = scaler_.Scale(frame);
    if (hasPending_ && picture == pending_) return;
    if (hasPending_) Flush(Centiseconds(frame.atNs) - Centiseconds(pendingNs_));
    pending_ = picture;
    pendingNs_ = frame.atNs;
    hasPending_ = true;
  }

  void Finish(int64_t endNs) {
    if (!hasPending_) return;
    const int64_t delay = Centiseconds(endNs) - Centiseconds(pendingNs_);
    if (delay > 0 || !shown_) {
      Flush(std::max<int64_t>(delay, 0));
      if (delay <= 0) Emit(0);
    }
  }

 private:
  void Flush(int64_t delay) {
    if (delay <= 0) return;
    for (; delay > kLongestDelay; delay -= kLongestDelay) Emit(kLongestDelay);
    Emit(int(delay));
  }

  // As the render's GIF: a picture with the colours of the one shown is only the rectangle
  // that changed (one pixel for a repeat), drawn over it.
  void Emit(int delay) {
    const gw::OwnedFrame& p = pending_;
    int left = 0, top = 0, right = p.width - 1, bottom = p.height - 1;
    if (shown_ && SameColours(p, last_)) {
      const auto same = [&](int x, int y) { return p.At(x, y) == last_.At(x, y); };
      const auto rowSame = [&](int y) {
        for (int x = 0; x < p.width; ++x) {
          if (!same(x, y)) return false;
        }
        return true;
      };
      const auto columnSame = [&](int x) {
        for (int y = top; y <= bottom; ++y) {
          if (!same(x, y)) return false;
        }
        return true;
      };
      while (top < bottom && rowSame(top)) ++top;
      while (bottom > top && rowSame(bottom)) --bottom;
      while (left < right && columnSame(left)) ++left;
      while (right > left && columnSame(right)) --right;
    }
    const int width = right - left + 1, height = bottom - top + 1;
    part_.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
      std::copy_n(&p.pixels[size_t(top + y) * size_t(p.width) + size_t(left)], width,
                  &part_[size_t(y) * size_t(width)]);
    }
    GifFrame(part_.data(), left, top, width, height, reinterpret_cast<const uint8_t*>(p.palette.data()), p.paletteSize,
             delay);
    last_ = p;
    shown_ = true;
  }

  static bool SameColours(const gw::OwnedFrame& a, const gw::OwnedFrame& b) {
    return a.paletteSize == b.paletteSize &&
           std::equal(a.palette.begin(), a.palette.begin() + a.paletteSize, b.palette.begin());
  }

  gw::NearestScaler scaler_;
  gw::OwnedFrame pending_;
  int64_t pendingNs_ = 0;
  bool hasPending_ = false, shown_ = false;
  gw::OwnedFrame last_;        // the picture a viewer shows after the frames so far
  std::vector<uint8_t> part_;  // the rectangle a frame writes
};

// Each new picture with its moment and how long it stands (a repeat lengthens it), kept as
// the screen's own pixels until the worker's script takes them, one at a time, scaled (the
// encoder works while the script waits for it; the run does not wait).
class VideoClip {
 public:
  struct Picture {
    gw::OwnedFrame frame;
    int64_t forNs = 0;
  };

  void Write(const gw::Frame& frame) {
    if (!pictures.empty() && pictures.back().frame.SamePicture(frame)) return;
    Finish(frame.atNs);
    pictures.push_back({gw::OwnedFrame::Of(frame), 0});
  }

  void Finish(int64_t endNs) {
    if (!pictures.empty()) pictures.back().forNs = endNs - pictures.back().frame.atNs;
  }

  std::vector<Picture> pictures;
};

std::optional<VideoClip> gVideo;
std::optional<gw::SharpScaler> gScaler;
std::vector<uint8_t> gRgba;

// Thrown from the frame sink at the first frame after the span: the rest of the run is not needed.
struct SpanOver {};

std::string gProblem;

}  // namespace

extern "C" {

// Plays the run file `text` (`bytes` long) at `fps` frames a second and hands the frames from
// `fromNs` to before `toNs` on: `gif` 1 for a GIF's pictures (`width` x `height`), 0 to keep a
// video's (gw_clip_picture_rgba). Returns the moment the clip ends at (the span's end, or the run's end before it),
// or -1 with gw_clip_problem() saying why.
EMSCRIPTEN_KEEPALIVE double gw_clip(const char* text, int bytes, double fromNs, double toNs, int gif, int width,
                                    int height, int fps) {
  gProblem.clear();
  const int64_t from = int64_t(fromNs), to = int64_t(toNs);
  try {
    const gw::RunRecord run = gw::ParseRunFile(std::string_view(text, size_t(bytes)));
    gw::HeadlessDisplay display;
    gw::ReplayDisplay replay(display, run);
    std::optional<GifClip> gifClip;
    gVideo.reset();
    if (gif != 0)
      gifClip.emplace(width, height);
    else
      gVideo.emplace();
    int64_t frames = 0;
    display.SetFrameSink([&](const gw::Frame& frame) {
      if (frame.atNs >= to) throw SpanOver{};
      if (frame.atNs >= from) {
        if (gifClip)
          gifClip->Write(frame);
        else
          gVideo->Write(frame);
      }
      if (++frames % 35 == 0) Progress(double(frame.atNs));
    });
    gw::MachineSettings settings;
    settings.clockAtStartHundredths = run.clockHundredths;
    settings.framesPerSecond = fps;
    gw::Machine machine(replay, settings);
    int64_t endNs = to;
    try {
      gw::RunProgram(machine, gw::RunDemo);
      endNs = std::min(machine.Now(), to);
    } catch (const SpanOver&) {
    }
    if (gifClip)
      gifClip->Finish(endNs);
    else
      gVideo->Finish(endNs);
    return double(endNs);
  } catch (const std::exception& e) {
    gProblem = e.what();
    return -1;
  }
}

EMSCRIPTEN_KEEPALIVE const char* gw_clip_problem() { return gProblem.c_str(); }

// The video's pictures, after gw_clip: how many, and each one's moment, length and RGBA pixels
// at `width` x `height` (valid until the next call).
EMSCRIPTEN_KEEPALIVE int gw_clip_pictures() { return gVideo ? int(gVideo->pictures.size()) : 0; }
EMSCRIPTEN_KEEPALIVE double gw_clip_picture_ns(int i) { return double(gVideo->pictures[size_t(i)].frame.atNs); }
EMSCRIPTEN_KEEPALIVE double gw_clip_picture_for_ns(int i) { return double(gVideo->pictures[size_t(i)].forNs); }
EMSCRIPTEN_KEEPALIVE const uint8_t* gw_clip_picture_rgba(int i, int width, int height) {
  if (!gScaler || gScaler->Width() != width || gScaler->Height() != height) gScaler.emplace(width, height);
  const std::vector<uint8_t>& rgb = gScaler->Scale(gVideo->pictures[size_t(i)].frame.View());
  gRgba.resize(size_t(width) * size_t(height) * 4);
  for (size_t from = 0, to = 0; from < rgb.size(); from += 3, to += 4) {
    gRgba[to] = rgb[from];
    gRgba[to + 1] = rgb[from + 1];
    gRgba[to + 2] = rgb[from + 2];
    gRgba[to + 3] = 255;
  }
  // The native picture is not needed again.
  gVideo->pictures[size_t(i)].frame.pixels = {};
  return gRgba.data();
}

}  // extern "C"
