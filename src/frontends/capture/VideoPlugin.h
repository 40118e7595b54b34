// SPDX-License-Identifier: GPL-2.0-or-later
// The video writers (libavcodec and libavformat) are a library of their own, loaded the first
// time a video is made: every other output runs without those libraries in memory. The library
// is gnarfelwump-video.so, installed in the private folder gnarfelwump/ of the library folder
// (Debian: /usr/lib/<triplet>/gnarfelwump/); in a build tree it lies beside the render.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Render.h"

namespace gw {

struct VideoSettings {
  std::filesystem::path target;
  OutputKind kind = OutputKind::Mkv;
  int width = 0, height = 0, fps = 70;
  bool constantRate = false;
  std::optional<int> crf;  // nothing: the default
};

// A VideoWriter from the video library. Throws CaptureError when the library is missing or
// cannot be loaded, or the writer cannot start.
std::unique_ptr<FrameWriter> OpenVideoWriter(const VideoSettings& settings);

}  // namespace gw

// What the library gives: a new VideoWriter, which the caller owns. Throws as VideoWriter does.
extern "C" gw::FrameWriter* gnarfelwump_open_video(const gw::VideoSettings* settings);
