// SPDX-License-Identifier: GPL-2.0-or-later
// The one road from the run to an output's encoder: a bounded queue of frame jobs and the
// worker threads that take them. The run waits while the queue is full, so memory stays flat
// however long the run; the buffers of finished jobs are handed out again; every worker blocks
// the stop signals, which so reach the main thread; and the first failure of a worker ends the
// pipeline and reaches the main thread as one CaptureError. The workers do their jobs in any
// order; a second stage, when given, then takes each job on a thread of its own in the order the
// jobs came (a video's encoder, fed by workers that convert its pictures).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/OwnedFrame.h"

struct AVFrame;

namespace gw {

struct FrameJob {
  int64_t number = 0;    // the frame's place in the output, from 0
  int64_t duration = 1;  // frames of the output it lasts (more than one: the repeats after it)
  bool repeat = false;   // shows the same picture as the job before it
  int64_t sequence = 0;  // the order it came in (set by Push)
  OwnedFrame picture;        // a native frame
  std::vector<uint8_t> rgb;  // a scaled frame
  std::vector<uint8_t> converted;  // what the worker made of it (a PNG's bytes)
  std::shared_ptr<AVFrame> frame;  // or a video encoder's picture, converted from rgb
};

// The cores this process may run on.
int AvailableCores();

class FramePipeline {
 public:
  // Does one job; throws (CaptureError, or any std::exception) when it fails.
  using Work = std::function<void(FrameJob& job)>;

  // Starts `workers` threads for `work`, and one more for `inOrder` when it is given. At most
  // `depth` jobs wait for a stage: Take waits beyond. Throws CaptureError ("cannot start a
  // thread to write `output`: ...") when a thread cannot be started, the others ended.
  FramePipeline(const std::string& output, int workers, size_t depth, Work work, Work inOrder = {});
  // Unfinished: the waiting jobs are dropped and the workers end.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // A job to fill, with a used job's buffers when there is one. Waits while the queue is full;
  // throws a worker's failure, or Interrupted when a signal asked to stop.
  FrameJob Take();
  void Push(FrameJob job);
  // Waits until every job is done and ends the workers; throws a worker's failure. `waiting` is
  // called while it waits.
  void Finish(const std::function<void()>& waiting = {});
  // Jobs done so far, and the frames of the output they hold (their durations).
  int64_t JobsDone() const;
  int64_t FramesDone() const;

 private:
  void Run();
  void RunInOrder();
  // Does `work` on the job; the failure's message, or nothing.
  static std::string Attempt(const Work& work, FrameJob& job);
  // Called with the lock held: the job went through every stage, or failed.
  void Done(FrameJob&& job, const std::string& failure);
  bool Idle() const;
  void Stop();
  void RethrowFailure();

  Work work_, inOrder_;
  size_t depth_;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_, jobDone_, inOrderAvailable_;
  std::deque<FrameJob> queue_;
  std::map<int64_t, FrameJob> worked_;  // by the order they came, waiting for the second stage
  std::vector<FrameJob> spare_;
  int64_t pushed_ = 0, nextInOrder_ = 0;
  size_t busy_ = 0;  // jobs in a stage's hands
  int64_t jobsDone_ = 0, framesDone_ = 0;
  bool closing_ = false;
  std::string failure_;
  std::vector<std::thread> workers_;
};

}  // namespace gw
