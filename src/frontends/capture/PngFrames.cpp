// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/PngFrames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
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

PngFrames::PngFrames(const std::filesystem::path& directory, int width, int height, int threads)
    : staged_(directory, "frames"), aspect_(width > 0 ? PixelAspect::Square : PixelAspect::Native) {
  if (width > 0) scaler_.emplace(width, height);
  if (threads <= 0) threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  queueLimit_ = size_t(threads) * 2;
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

PngFrames::~PngFrames() {
  {
    // Abandoned: the waiting frames are not worth encoding.
    std::lock_guard lock(mutex_);
    queue_.clear();
  }
  Stop();
}

void PngFrames::Stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void PngFrames::RethrowWorkerError() {
  if (!error_.empty()) throw CaptureError(error_);
}

void PngFrames::Write(const Frame& frame) {
  std::unique_lock lock(mutex_);
  while (queue_.size() >= queueLimit_ && error_.empty()) {
    roomAvailable_.wait_for(lock, std::chrono::milliseconds(50));
    ThrowIfInterrupted();
  }
  RethrowWorkerError();
  Job job;
  if (!spare_.empty()) {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  job.number = ++written_;
  lock.unlock();
  if (scaler_) {
    const std::vector<uint8_t>& scaled = scaler_->Scale(frame);
    job.rgb.assign(scaled.begin(), scaled.end());
  } else {
    job.picture = OwnedFrame::Of(frame);
  }
  lock.lock();
  queue_.push_back(std::move(job));
  lock.unlock();
  workAvailable_.notify_one();
}

void PngFrames::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty() || !error_.empty()) {
      if (closing_) return;
      queue_.clear();
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    roomAvailable_.notify_one();
    std::string failure;
    try {
      const std::string path = (staged_.Temp() / FrameFileName(job.number)).string();
      if (scaler_) {
        WriteRgbPng(path, scaler_->Width(), scaler_->Height(), job.rgb.data(), {aspect_});
      } else {
        WriteIndexedPng(path, job.picture.View(), {aspect_});
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    lock.lock();
    if (!failure.empty() && error_.empty()) {
      // Name the frame as it would be called, not by its temporary folder.
      error_ = "cannot write " + Quoted(staged_.Target() / FrameFileName(job.number));
      const size_t reason = failure.rfind(": ");
      if (reason != std::string::npos) error_ += failure.substr(reason);
    }
    spare_.push_back(std::move(job));
    roomAvailable_.notify_one();
  }
}

void PngFrames::Finish(int64_t endNs) {
  (void)endNs;
  {
    std::unique_lock lock(mutex_);
    while (!queue_.empty() && error_.empty()) {
      roomAvailable_.wait_for(lock, std::chrono::milliseconds(50));
      ThrowIfInterrupted();
    }
  }
  Stop();
  RethrowWorkerError();
  staged_.Commit(IsFrameFileName);
}

}  // namespace gw
