// SPDX-License-Identifier: GPL-2.0-or-later
// .mp4, .webm and .avi through the ffmpeg program (.mkv is MatroskaWriter's): run as a child
// with an argument vector (never a shell), fed raw RGB frames of one size on its standard
// input, at a constant frame rate.
//   .mp4   H.264 High, yuv420p, CRF 16, BT.709: plays in browsers and on phones
//   .webm  VP9, yuv420p, CRF 24, BT.709: the open web format
//   .avi   Motion JPEG, 4:2:2, high quality: every frame a picture of its own, which the
//          players and editors that still want AVI all read; three threads keep the render
//          and ffmpeg together under 150 MB
// Encoder threads are fixed, so that a render gives the same video on any host.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontends/capture/ChildProcess.h"
#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Render.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"
#include "platform/OwnedFrame.h"

namespace gw {

// ffmpeg's arguments (without the program) for a video of this kind into `file`.
std::vector<std::string> FfmpegArguments(OutputKind kind, int width, int height, int fps, const std::filesystem::path& file);

class VideoWriter : public FrameWriter {
 public:
  // Starts ffmpeg; throws CaptureError when it is not on PATH or the file cannot be written.
  // An ffmpeg that makes no progress for `stall` is taken for failed.
  VideoWriter(const std::filesystem::path& target, OutputKind kind, int width, int height, int fps,
              std::chrono::milliseconds stall);
  // Unfinished: kills and reaps ffmpeg; the staged file goes with it.
  ~VideoWriter() override;

  void Write(const Frame& frame) override;
  void Finish(int64_t endNs) override;

 private:
  // The sending thread: writes queued frames to ffmpeg, so that scaling the next frame
  // overlaps with ffmpeg reading this one.
  void SendFrames();
  // Writes one frame; false when ffmpeg has gone or read nothing for `stall_`.
  bool Send(const uint8_t* data, size_t size);
  void StopSending();
  // The sending thread gave up: reaps ffmpeg and says why.
  [[noreturn]] void SendingFailed();
  // Throws the reason, from ffmpeg's wait status (nothing: it stalled) and its error output.
  [[noreturn]] void Failed(std::optional<int> end);
  // A helper's last line of error output, the file named as the user named it.
  std::string Said(int fd) const;
  // Reads the finished file back with ffprobe: it must hold every frame sent.
  void CheckWritten();

  StagedFile staged_;
  SharpScaler scaler_;
  std::chrono::milliseconds stall_;
  std::string ffprobe_;
  std::unique_ptr<ChildProcess> ffmpeg_;
  int input_ = -1;      // the pipe to ffmpeg's standard input
  int errors_ = -1;     // ffmpeg's standard error, kept in memory
  int64_t framesSent_ = 0;
  // The last frame sent, to send its picture again without scaling when nothing changed.
  OwnedFrame last_;
  const std::vector<uint8_t>* scaled_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;  // frames waiting to be sent, two at most
  std::vector<std::vector<uint8_t>> spare_;
  bool closing_ = false, sendFailed_ = false;
  std::atomic<bool> abandon_ = false, stalled_ = false;
  std::thread sender_;
};

}  // namespace gw
