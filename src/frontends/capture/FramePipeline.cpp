// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/FramePipeline.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/Staging.h"

namespace gw {

namespace {
// How often a waiting main thread looks for a signal.
constexpr auto kSignalLook = std::chrono::milliseconds(50);
}  // namespace

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask honours limits set on the process. When the call fails the total core count
  // stands in, and since that may be reported as 0, the result is held to at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

FramePipeline::FramePipeline(const std::string& output, int workers, size_t depth, Work work, Work inOrder)
    : work_(std::move(work)), inOrder_(std::move(inOrder)), depth_(depth) {
  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Run(); });
    if (inOrder_) workers_.emplace_back([this] { RunInOrder(); });
  } catch (const std::system_error& e) {
    // A constructor that throws runs no destructor, so the threads already started must be joined
    // here: destroying a joinable std::thread terminates the program.
    Stop();
    throw CaptureError("cannot start a thread to write " + Quoted(output) + ": " + e.code().message());
  }
}

FramePipeline::~FramePipeline() {
  {
    std::lock_guard lock(mutex_);
    // Run returns only once queue_ is empty, so without this the workers would do all the waiting
    // jobs before Stop could join them.
    queue_.clear();
    worked_.clear();
  }
  Stop();
}

// Sets closing_ under the lock so that no worker misses the wake-up between its check and its
// sleep, but joins without it, as workers need the mutex to leave. A second call finds no threads
// and does nothing.
void FramePipeline::Stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  workAvailable_.notify_all();
  inOrderAvailable_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void FramePipeline::RethrowFailure() {
  if (!failure_.empty()) throw CaptureError(failure_);
}

FrameJob FramePipeline::Take() {
  std::unique_lock lock(mutex_);
  while (queue_.size() + worked_.size() >= depth_ && failure_.empty()) {
    // A signal does not notify jobDone_, so the wait is cut into short spells.
    jobDone_.wait_for(lock, kSignalLook);
    ThrowIfInterrupted();
  }
  RethrowFailure();
  FrameJob job;
  if (!spare_.empty()) {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  // A reused job keeps its old number, picture and buffers; only these two fields go back to their
  // defaults.
  job.duration = 1;
  job.repeat = false;
  return job;
}

void FramePipeline::Push(FrameJob job) {
  {
    std::lock_guard lock(mutex_);
    RethrowFailure();
    // Numbered under the lock and only when accepted, so the sequence has no gaps for RunInOrder
    // to wait on.
    job.sequence = pushed_++;
    queue_.push_back(std::move(job));
  }
  workAvailable_.notify_one();
}

std::string FramePipeline::Attempt(const Work& work, FrameJob& job) {
  try {
    work(job);
  } catch (const std::exception& e) {
    const std::string failure = e.what();
    // An empty string means success to the callers, so a failure without a message gets one.
    return failure.empty() ? "an encoder failed" : failure;
  }
  return {};
}

void FramePipeline::Done(FrameJob&& job, const std::string& failure) {
  if (failure.empty()) {
    ++jobsDone_;
    framesDone_ += job.duration;
  } else if (failure_.empty()) {
    failure_ = failure;
    queue_.clear();  // nothing more is worth doing
    worked_.clear();
  }
  spare_.push_back(std::move(job));
  jobDone_.notify_all();
}

void FramePipeline::Run() {
  BlockInterruptSignals();
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    FrameJob job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    jobDone_.notify_all();  // room for another job
    const std::string failure = Attempt(work_, job);
    lock.lock();
    // Leaving busy_ and entering worked_ happen under one hold of the lock, so Idle never misses a
    // job between the stages.
    --busy_;
    if (inOrder_ && failure.empty() && failure_.empty()) {
      const int64_t sequence = job.sequence;
      worked_.emplace(sequence, std::move(job));
      // If job 1 ends before job 0, it waits in worked_ unannounced; job 0 wakes the second stage,
      // which then finds job 1 by its own check.
      if (sequence == nextInOrder_) inOrderAvailable_.notify_one();
    } else {
      Done(std::move(job), failure);
    }
  }
}

void FramePipeline::RunInOrder() {
  BlockInterruptSignals();
  std::unique_lock lock(mutex_);
  for (;;) {
    inOrderAvailable_.wait(lock, [this] { return closing_ || worked_.count(nextInOrder_) > 0; });
    const auto next = worked_.find(nextInOrder_);
    if (next == worked_.end()) return;
    FrameJob job = std::move(next->second);
    worked_.erase(next);
    ++nextInOrder_;
    ++busy_;
    jobDone_.notify_all();  // room for another job
    lock.unlock();
    const std::string failure = Attempt(inOrder_, job);
    lock.lock();
    --busy_;
    Done(std::move(job), failure);
  }
}

bool FramePipeline::Idle() const { return queue_.empty() && worked_.empty() && busy_ == 0; }

void FramePipeline::Finish(const std::function<void()>& waiting) {
  {
    std::unique_lock lock(mutex_);
    while (!Idle() && failure_.empty()) {
      jobDone_.wait_for(lock, kSignalLook);
      ThrowIfInterrupted();
      if (waiting) {
        // The callback may ask for JobsDone or FramesDone, which take this same non-recursive
        // mutex.
        lock.unlock();
        waiting();
        lock.lock();
      }
    }
  }
  // Joining first also lets failure_ be read without the lock.
  Stop();
  RethrowFailure();
}

int64_t FramePipeline::JobsDone() const {
  std::lock_guard lock(mutex_);
  return jobsDone_;
}

int64_t FramePipeline::FramesDone() const {
  std::lock_guard lock(mutex_);
  return framesDone_;
}

}  // namespace gw
