// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/PngFrames.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <thread>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/PngWriter.h"

namespace gw {

std::string FrameFileName(int64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
  return name;
}

bool IsFrameFileName(const std::string& name) {
  static const std::regex pattern("frame-[0-9]{6,}\\.png");
  return std::regex_match(name, pattern);
}

namespace {
// Measured on 15 cores for the whole run: 4 threads took 0.56 s and 8.8 MB, 6 0.46 s and 10.1 MB,
// 8 0.50 s and 10.7 MB.
constexpr int kNativeThreads = 6;
}  // namespace

PngFrames::PngFrames(const std::filesystem::path& directory, int width, int height, int threads)
    : staged_(directory, "frames"), aspect_(width > 0 ? PixelAspect::Square : PixelAspect::Native) {
  if (width > 0) scaler_.emplace(width, height);
  // Scaled frames take zlib a core each; native ones are small, and a few threads keep up with the
  // run (more only cost memory).
  if (threads <= 0) threads = scaler_ ? AvailableCores() : std::min(AvailableCores(), kNativeThreads);
  pipeline_.emplace(staged_.Target().string(), threads, size_t(threads), [this](FrameJob& job) { Encode(job); });
}

PngFrames::~PngFrames() = default;

void PngFrames::Write(const Frame& frame) {
  // A picture that repeats is written by the job of the frame it repeats.
  if (held_ && held_->picture.SamePicture(frame)) {
    ++held_->duration;
    ++written_;
    return;
  }
  // The native picture is kept to recognise a repeat; a scaled one is what the job writes, and
  // may repeat the one before though the native one does not.
  const std::vector<uint8_t>* scaled = scaler_ ? &scaler_->Scale(frame) : nullptr;
  if (held_ && scaled && !scaler_->Changed()) {
    held_->picture = OwnedFrame::Of(frame);
    ++held_->duration;
    ++written_;
    return;
  }
  if (held_) pipeline_->Push(std::move(*held_));
  held_ = pipeline_->Take();
  held_->number = ++written_;
  held_->picture = OwnedFrame::Of(frame);
  if (scaled) held_->rgb.assign(scaled->begin(), scaled->end());
}

// Writes the job's picture as its frame, then the same bytes for each repeat after it.
void PngFrames::Encode(FrameJob& job) {
  int64_t number = job.number;
  try {
    const std::string first = (staged_.Temp() / FrameFileName(job.number)).string();
    const PngOptions options{aspect_, job.duration > 1 ? &job.converted : nullptr};
    if (scaler_) {
      WriteRgbPng(first, scaler_->Width(), scaler_->Height(), job.rgb.data(), options);
    } else {
      WriteIndexedPng(first, job.picture.View(), options);
    }
    for (++number; number < job.number + job.duration; ++number) {
      WritePngBytes((staged_.Temp() / FrameFileName(number)).string(), job.converted);
    }
  } catch (const std::exception& e) {
    // Name the frame as it would be called, not by its temporary folder.
    std::string message = "cannot write " + Quoted(staged_.Target() / FrameFileName(number));
    const std::string failure = e.what();
    const size_t reason = failure.rfind(": ");
    if (reason != std::string::npos) message += failure.substr(reason);
    throw CaptureError(message);
  }
}

void PngFrames::Finish(int64_t endNs) {
  (void)endNs;
  if (held_) pipeline_->Push(std::move(*held_));
  held_.reset();
  pipeline_->Finish(waiting_);
  staged_.Commit(IsFrameFileName);
}

}  // namespace gw
