// SPDX-License-Identifier: GPL-2.0-or-later
// The lossless .mkv: FFV1 (level 3, 24 slices with CRCs, every frame a key frame) of RGB,
// encoded in this process through libavcodec and stored in Matroska by libavformat.
// A frame that repeats the previous one is not stored again: the previous frame's duration
// grows instead, so each stored frame keeps its exact moment and a still screen costs nothing.
// With `constantRate` every frame is stored, for tools that want one frame per tick.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"
#include "platform/OwnedFrame.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace gw {

class MatroskaWriter : public FrameWriter {
 public:
  // Throws CaptureError when the file cannot be written or the encoder cannot start.
  MatroskaWriter(const std::filesystem::path& target, int width, int height, int fps, bool constantRate);
  ~MatroskaWriter() override;

  void Write(const Frame& frame) override;
  void Finish(int64_t endNs) override;

  // Frames stored in the file (repeats left out), once finished.
  int64_t StoredFrames() const { return stored_; }

 private:
  struct Job {
    int64_t pts = 0;  // in frames of the output
    std::vector<uint8_t> rgb;
  };
  // The encoding thread: converts, encodes and stores the queued frames in order.
  void Queue(Job job);
  void Encode();
  void EncodeOne(const Job& job);
  void Drain(bool flushing);
  void StorePending(int64_t endPts);
  void Close();
  [[noreturn]] void Fail(const std::string& what, int error);
  void RethrowEncoderError();

  StagedFile staged_;
  SharpScaler scaler_;
  bool constantRate_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* pending_ = nullptr;  // the last packet, stored once the next one gives its duration
  bool havePending_ = false;
  bool headerWritten_ = false;
  int64_t stored_ = 0;

  // The previous frame, to recognise a repeat without scaling it.
  OwnedFrame last_;  // the picture last stored (empty at first, so it matches no frame)
  int64_t frames_ = 0;  // frames given so far
  const std::vector<uint8_t>* lastScaled_ = nullptr;
  int64_t lastQueuedPts_ = -1;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;  // frames waiting to be encoded, two at most
  std::vector<Job> spare_;
  bool closing_ = false;
  std::string error_;  // the encoding thread's failure
  std::thread encoder_;
};

}  // namespace gw
