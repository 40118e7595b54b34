// SPDX-License-Identifier: GPL-2.0-or-later
// The frame pipeline with a second stage in order: workers that finish out of order, and failures
// of either stage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/FramePipeline.h"

namespace gw {
namespace {

// Each job waits a time of its own (later numbers often sooner), so the workers finish out of
// order; the second stage must still see every job once, in the order pushed, and never more
// than the bound of jobs may be alive.
TEST(FramePipeline, SecondStageTakesTheJobsInTheOrderPushed) {
  constexpr int kJobs = 200, kWorkers = 4;
  constexpr size_t kDepth = 3;
  std::mutex mutex;
  std::vector<int64_t> seen;
  std::atomic<int> alive = 0, mostAlive = 0;
  {
    FramePipeline pipeline(
        "test", kWorkers, kDepth,
        [&](FrameJob& job) {
          std::this_thread::sleep_for(std::chrono::microseconds((job.number * 7919) % 13 * 100));
          job.converted.assign(1, uint8_t(job.number));
        },
        [&](FrameJob& job) {
          ASSERT_EQ(job.converted, std::vector<uint8_t>(1, uint8_t(job.number)));
          std::lock_guard lock(mutex);
          seen.push_back(job.number);
          --alive;
        });
    for (int i = 0; i < kJobs; ++i) {
      FrameJob job = pipeline.Take();
      job.number = i;
      job.duration = 2;
      const int now = ++alive;
      mostAlive = std::max(mostAlive.load(), now);
      pipeline.Push(std::move(job));
    }
    pipeline.Finish();
    EXPECT_EQ(pipeline.JobsDone(), kJobs);
    EXPECT_EQ(pipeline.FramesDone(), 2 * kJobs);
  }
  std::vector<int64_t> expected(kJobs);
  for (int i = 0; i < kJobs; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(seen, expected);
  // Waiting for a stage (kDepth), in the workers' hands, in the second stage's, and the one taken.
  EXPECT_LE(mostAlive.load(), int(kDepth) + kWorkers + 2);
}

// The first failure, in either stage, ends the pipeline and reaches the main thread as one
// CaptureError with its message.
TEST(FramePipeline, AFailureInEitherStageReachesTheMainThread) {
  for (const bool inSecond : {false, true}) {
    SCOPED_TRACE(inSecond ? "second stage" : "workers");
    FramePipeline::Work fails = [](FrameJob& job) {
      if (job.number == 5) throw std::runtime_error("frame 5 cannot be written");
    };
    FramePipeline::Work nothing = [](FrameJob&) {};
    FramePipeline pipeline("test", 3, 2, inSecond ? nothing : fails, inSecond ? fails : nothing);
    std::string message;
    try {
      for (int i = 0; i < 1000; ++i) {
        FrameJob job = pipeline.Take();
        job.number = i;
        pipeline.Push(std::move(job));
      }
      pipeline.Finish();
    } catch (const CaptureError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "frame 5 cannot be written");
    EXPECT_LT(pipeline.JobsDone(), 1000);
  }
}

}  // namespace
}  // namespace gw
