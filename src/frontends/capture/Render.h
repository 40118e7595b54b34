// SPDX-License-Identifier: GPL-2.0-or-later
// One headless run of the demo on the virtual clock, written to the outputs asked for.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/runfile/RunFile.h"
#include "platform/Timer.h"

namespace gw {

enum class OutputKind { None, PngFrames, Gif, Mkv, Mp4, Webm, Avi, Picture };

// The kind of output an OUTPUT names: a trailing '/' for PNG frames, else its ending
// (in any case; .png is one picture, --at's); nothing for an ending we do not write.
std::optional<OutputKind> OutputKindOf(std::string_view output);
bool IsVideo(OutputKind kind);

struct FrameSize {
  int width = 0, height = 0;  // 0 x 0: native (PNG frames only)
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// 70 frames a second (VGA's rate for the 320x200 modes); 35 for GIF, whose delays are in
// hundredths.
int DefaultFps(OutputKind kind);
// 1280x960 for video, PNG frames and one picture, 640x480 for GIF.
FrameSize DefaultSize(OutputKind kind);
// What --crf takes for a kind of video, and its default (nothing: the kind has no CRF).
struct CrfRange {
  int least = 0, most = 0, standard = 0;
};
std::optional<CrfRange> CrfOf(OutputKind kind);
// The smallest picture an output's encoder takes (FFV1's 24 slices want 6x4).
FrameSize SmallestSize(OutputKind kind);
// The most pixels a video frame may have: at 4096x3072 the encoders take about 2 GB (x264 over
// 150 bytes a pixel), and at 8192x8192 over 10 GB.
inline constexpr int64_t kMostVideoPixels = int64_t(4096) * 3072;

// One end of a cut: a moment of virtual time, or a scene (its start for --from, its end for --to).
struct CutPoint {
  std::optional<int64_t> ns;
  std::string scene;
};

struct RenderRequest {
  OutputKind kind = OutputKind::None;
  std::string output;                                 // OUTPUT as given
  int64_t clockHundredths = kDefaultClockHundredths;  // the time of day the PC's clock shows at start
  std::vector<int64_t> keysNs;                        // keys going down at these virtual moments
  int64_t scrollerFrames = kScrollerFramesPerPass;    // the key that ends the closing scroller
  std::optional<std::string> snapshots;               // DIR for the screen at each scene's end
  bool timeline = false;                              // scene starts and ends on standard output
  int fps = 70;
  FrameSize size;                                     // 0 x 0: native (PNG frames)
  std::optional<FrameSize> snapshotSize;              // nothing: native
  bool constantRate = false;                          // video: store repeated frames too
  std::optional<int> crf;                             // .mp4, .webm: the quality; nothing: the default
  std::optional<CutPoint> from, to;                   // OUTPUT holds only the frames from..to
  std::optional<CutPoint> at;                         // a picture: the first frame at or after this
  bool progress = false;                              // the progress bar on standard error
  bool summary = false;                               // the closing line on standard error
  std::optional<RunRecord> replay;                    // a recorded run: its keys and end, in place of keysNs
  std::string replayPath;                             // its file, for messages
};

struct RenderResult {
  int status = 0;        // the demo's exit status: 1 after a failure report
  int64_t endNs = 0;     // the run's virtual length
  int64_t frames = 0;    // frame boundaries presented
  int64_t written = 0;   // frames in OUTPUT
};

// Runs the demo and writes every output asked for (a first pass without outputs learns the
// run's length for the progress bar and the moments of a cut). Throws CaptureError when an
// output cannot be written, RequestError when a cut holds nothing or a replayed run does not end
// where its file says, and Interrupted when a signal asked to stop; nothing half-written is left
// in any case.
RenderResult Render(const RenderRequest& request);

}  // namespace gw
