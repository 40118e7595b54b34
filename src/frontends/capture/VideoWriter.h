// SPDX-License-Identifier: GPL-2.0-or-later
// Every video, encoded through libavcodec and stored by libavformat (in the video library that
// the render loads when it makes one, VideoPlugin.h):
//   .mkv   FFV1 level 3 of RGB, slices with CRCs, every frame a key frame: lossless
//   .mp4   H.264 High, 4:2:0, BT.709, CRF 16 by default: plays in browsers and on phones
//   .webm  VP9, 4:2:0, BT.709, CRF 24 by default: the open web format
//   .avi   Motion JPEG, 4:2:2, quality 2: every frame a picture of its own, which the players
//          and editors that still want AVI all read
// A frame that repeats the previous one (as it is stored: scaled) is not stored again where the
// container keeps each frame's moment (.mkv, .mp4, .webm): the previous frame lasts longer
// instead, so each stored frame keeps its exact moment and a still screen costs nothing. With `constantRate`, and
// always in .avi, every frame is stored; a repeat of an intra-only picture (FFV1, Motion JPEG)
// is the same packet again, not encoded again. Frame N+1 is scaled and converted while frame N
// is encoded; the encoders' threads are chosen for the picture's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "frontends/capture/FramePipeline.h"
#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Render.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"
#include "platform/OwnedFrame.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace gw {

class VideoWriter : public FrameWriter {
 public:
  // `crf`: nothing for the default. Throws CaptureError when the file cannot be written or the
  // encoder cannot start.
  VideoWriter(const std::filesystem::path& target, OutputKind kind, int width, int height, int fps, bool constantRate,
              std::optional<int> crf = std::nullopt);
  ~VideoWriter() override;

  void Write(const Frame& frame) override;
  void Finish(int64_t endNs) override;
  int64_t WorkDone() const override { return pipeline_ ? pipeline_->JobsDone() : 0; }
  bool EncodesRepeats() const override { return constantRate_; }

 private:
  void OpenEncoder(OutputKind kind, int fps, std::optional<int> crf);
  // A converting thread's work: the frame scaled, then in the encoder's pixel format.
  void Convert(FrameJob& job);
  // The frame scaled by one of the converters' scalers (each keeps the rows it scaled last).
  void Scale(FrameJob& job);
  // The encoding thread's work, frame after frame: drops a frame whose scaled picture repeats
  // the one before (its time goes to the frame held back), else encodes and stores one.
  void Encode(FrameJob& job);
  void Send(FrameJob& job);
  void Drain(bool flushing);
  // The last packet again, as frame `number`.
  void StoreAgain(int64_t number, int64_t duration);
  void Store(AVPacket* packet);
  void Close();
  // Queues the frame held back, now that the frame after it says how long it lasts.
  void Release(int64_t endNumber);
  [[noreturn]] void Fail(const std::string& what, int error) const;

  StagedFile staged_;
  int width_, height_;
  OutputKind kind_;
  bool constantRate_, intraOnly_ = false;
  const char* codecName_ = "";
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* lastPacket_ = nullptr;  // the last one stored, for repeats of intra-only pictures
  std::map<int64_t, int64_t> durations_;  // of the frames sent to the encoder, by moment
  // Intra-only: repeats waiting for the packet of the frame they repeat (by its moment), as
  // moment and duration; frames sent and not yet out, and the last sent.
  std::map<int64_t, std::vector<std::pair<int64_t, int64_t>>> repeatsAfter_;
  int64_t inEncoder_ = 0, lastSent_ = -1;

  // The converters' scalers, one a thread at most, taken and given back around each frame.
  std::mutex scalersMutex_;
  std::vector<std::unique_ptr<SharpScaler>> scalers_;

  // On the encoding thread: the last frame that showed a picture of its own, for the frames
  // after it to be compared with; unless every frame is stored, not yet sent (the next picture
  // that differs says how long it lasts).
  std::optional<FrameJob> previous_;

  // On the main thread: the previous picture, to recognise a repeat without scaling it.
  OwnedFrame last_;
  int64_t frames_ = 0;  // frames given so far
  std::optional<FrameJob> held_;  // the last frame queued, until its duration is known
  std::optional<FramePipeline> pipeline_;
};

}  // namespace gw
