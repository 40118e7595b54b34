// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/MatroskaWriter.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

// Fixed, so that a render gives the same file on any host (the slices fix the bitstream; the
// threads only share them out).
constexpr int kSlices = 24;
constexpr int kThreads = 8;
// Bounds the memory held by scaled pictures: Write waits while this many jobs are queued.
constexpr size_t kQueued = 2;

std::string AvError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace

MatroskaWriter::MatroskaWriter(const fs::path& target, int width, int height, int fps, bool constantRate)
    : staged_(target), scaler_(width, height), constantRate_(constantRate) {
  // The explicit protocol keeps libavformat from reading a colon in the path as the end of a
  // protocol name.
  const std::string url = "file:" + staged_.Temp().string();
  int error = avformat_alloc_output_context2(&format_, nullptr, "matroska", url.c_str());
  if (error < 0) Fail("cannot start the Matroska writer", error);
  // Leaves out what would differ between runs or library versions, such as random identifiers and
  // version strings.
  format_->flags |= AVFMT_FLAG_BITEXACT;

  const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
  if (ffv1 == nullptr) Fail("this libavcodec has no FFV1 encoder", AVERROR_ENCODER_NOT_FOUND);
  codec_ = avcodec_alloc_context3(ffv1);
  if (codec_ == nullptr) Fail("cannot start the FFV1 encoder", AVERROR(ENOMEM));
  codec_->width = width;
  codec_->height = height;
  codec_->pix_fmt = AV_PIX_FMT_BGR0;
  // One tick is one output frame, so a pts is simply a frame's index.
  codec_->time_base = AVRational{1, fps};
  codec_->framerate = AVRational{fps, 1};
  codec_->gop_size = 1;
  codec_->level = 3;
  codec_->slices = kSlices;
  codec_->thread_count = kThreads;
  codec_->thread_type = FF_THREAD_SLICE;
  codec_->flags |= AV_CODEC_FLAG_BITEXACT;
  // Matroska wants the codec's configuration in its header, not in the packets. The encoder has to
  // know this before it is opened.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set_int(codec_->priv_data, "slicecrc", 1, 0);
  error = avcodec_open2(codec_, ffv1, nullptr);
  if (error < 0) Fail("cannot start the FFV1 encoder", error);

  stream_ = avformat_new_stream(format_, nullptr);
  if (stream_ == nullptr) Fail("cannot start the Matroska writer", AVERROR(ENOMEM));
  stream_->time_base = codec_->time_base;
  stream_->avg_frame_rate = codec_->framerate;
  // Comes after avcodec_open2, because opening the encoder is what fills in the configuration data
  // copied here.
  error = avcodec_parameters_from_context(stream_->codecpar, codec_);
  if (error < 0) Fail("cannot start the Matroska writer", error);

  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  pending_ = av_packet_alloc();
  if (!picture_ || !packet_ || !pending_) Fail("cannot start the FFV1 encoder", AVERROR(ENOMEM));
  picture_->format = codec_->pix_fmt;
  picture_->width = width;
  picture_->height = height;
  error = av_frame_get_buffer(picture_, 0);
  if (error < 0) Fail("cannot start the FFV1 encoder", error);

  error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  // The muxer may replace the stream's time base here, so StorePending rescales from the codec's
  // clock to whatever the stream has by then.
  error = avformat_write_header(format_, nullptr);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  headerWritten_ = true;
}

// Drops the waiting jobs, so the encoding thread finishes at most the one in its hands. It must be
// joined before Close frees the codec, picture and packets it works with. After Finish the thread
// is already joined and only the freeing is left.
MatroskaWriter::~MatroskaWriter() {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    closing_ = true;
  }
  changed_.notify_all();
  if (encoder_.joinable()) encoder_.join();
  Close();
}

void MatroskaWriter::Close() {
  // Freeing the format context does not close its output, so that goes first. After a completed
  // Finish the pointer is already null.
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&codec_);
  av_frame_free(&picture_);
  av_packet_free(&packet_);
  av_packet_free(&pending_);
}

void MatroskaWriter::Fail(const std::string& what, int error) {
  throw CaptureError(what + ": " + AvError(error));
}

// Reads error_ without locking: Write calls it with the mutex held, Finish after joining the
// thread that sets it.
void MatroskaWriter::RethrowEncoderError() {
  if (!error_.empty()) throw CaptureError(error_);
}

void MatroskaWriter::Write(const Frame& frame) {
  // Repeats count too, which keeps later frames at their moments: pictures A, A, B get 0, 1, 2,
  // and without constantRate_ only 0 and 2 are queued by Write.
  const int64_t pts = frames_++;
  const bool same = last_.SamePicture(frame);
  if (same && !constantRate_) return;
  if (!same) last_ = OwnedFrame::Of(frame);

  std::unique_lock lock(mutex_);
  while (queue_.size() >= kQueued && error_.empty()) {
    // A signal does not notify the condition, so the wait is cut into short turns to look for one.
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    ThrowIfInterrupted();
  }
  RethrowEncoderError();
  Job job;
  // A finished job comes back with its buffer, which saves allocating a whole picture for each
  // frame.
  if (!spare_.empty()) {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  // Scaling and copying happen unlocked, so the encoding thread can take and return jobs
  // meanwhile.
  lock.unlock();
  job.pts = pts;
  // A repeat in a constant-rate file is the last picture again, not scaled again.
  if (!same) lastScaled_ = &scaler_.Scale(frame);
  job.rgb.assign(lastScaled_->begin(), lastScaled_->end());
  Queue(std::move(job));
}

void MatroskaWriter::Queue(Job job) {
  std::unique_lock lock(mutex_);
  lastQueuedPts_ = job.pts;
  queue_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
  // The thread starts with the first job, so a writer that is given no frame never has one.
  if (!encoder_.joinable()) encoder_ = std::thread([this] { Encode(); });
}

void MatroskaWriter::Encode() {
  // Signals are the main thread's to notice.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // An empty queue here means closing_ is set. Jobs still queued at closing are encoded first,
    // which Finish relies on.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::string failure;
    try {
      EncodeOne(job);
    } catch (const CaptureError& e) {
      // An exception must not leave the thread, so its text is kept for the main thread to throw
      // from RethrowEncoderError.
      failure = e.what();
    }
    lock.lock();
    spare_.push_back(std::move(job));
    if (!failure.empty()) {
      error_ = failure;
      // Nothing will take these jobs any more; error_ and the notification below release a Write
      // or Finish that is waiting.
      queue_.clear();
    }
    changed_.notify_all();
    if (!failure.empty()) return;
  }
}

void MatroskaWriter::EncodeOne(const Job& job) {
  // The encoder may still hold a reference to the previous picture's buffer; in that case this
  // gives the frame a new one.
  int error = av_frame_make_writable(picture_);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  const int width = scaler_.Width(), height = scaler_.Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = &job.rgb[size_t(y) * size_t(width) * 3];
    // Rows may be padded, so they are stepped by linesize and not by width * 4.
    uint8_t* out = picture_->data[0] + ptrdiff_t(y) * picture_->linesize[0];
    for (int x = 0; x < width; ++x, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 0;
    }
  }
  picture_->pts = job.pts;
  error = avcodec_send_frame(codec_, picture_);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()) + ": the FFV1 encoder failed", error);
  Drain(false);
}

// Takes the encoder's packets; each is stored when the next one's moment gives its duration.
void MatroskaWriter::Drain(bool flushing) {
  for (;;) {
    const int error = avcodec_receive_packet(codec_, packet_);
    // EAGAIN means the encoder wants another frame before it gives more. The end of the stream is
    // expected only after Finish has sent the null frame.
    if (error == AVERROR(EAGAIN) || (flushing && error == AVERROR_EOF)) return;
    if (error < 0) Fail("cannot write " + Quoted(staged_.Target()) + ": the FFV1 encoder failed", error);
    if (havePending_) StorePending(packet_->pts);
    av_packet_move_ref(pending_, packet_);
    havePending_ = true;
  }
}

void MatroskaWriter::StorePending(int64_t endPts) {
  // Packets at 0 and 3 give the first a duration of 3 ticks; at 50 fps on a millisecond stream
  // clock the rescaling below makes that 60.
  pending_->duration = endPts - pending_->pts;
  pending_->stream_index = stream_->index;
  av_packet_rescale_ts(pending_, codec_->time_base, stream_->time_base);
  const int error = av_write_frame(format_, pending_);
  // Released before the error is looked at, so a failed write leaves no packet pending.
  av_packet_unref(pending_);
  havePending_ = false;
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  ++stored_;
}

void MatroskaWriter::Finish(int64_t endNs) {
  (void)endNs;
  // The last frame is stored even when it repeats, so that the file ends at its last frame's
  // moment for every reader (Matroska keeps no duration for a block of its own).
  if (frames_ > 0 && lastQueuedPts_ != frames_ - 1) {
    Job job;
    job.pts = frames_ - 1;
    job.rgb.assign(lastScaled_->begin(), lastScaled_->end());
    Queue(std::move(job));
  }
  {
    std::unique_lock lock(mutex_);
    // An empty queue does not mean that the last job is encoded, only that it was taken; the join
    // below waits for it. From then on this thread has the codec to itself.
    while (!queue_.empty() && error_.empty()) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      ThrowIfInterrupted();
    }
    closing_ = true;
  }
  changed_.notify_all();
  if (encoder_.joinable()) encoder_.join();
  RethrowEncoderError();
  const std::string target = "cannot write " + Quoted(staged_.Target());
  // A null frame tells the encoder that no more follow, so Drain can collect what it still holds.
  int error = avcodec_send_frame(codec_, nullptr);
  if (error < 0) Fail(target, error);
  Drain(true);
  // The last picture lasts until the end of the output.
  if (havePending_) StorePending(frames_);
  error = av_write_trailer(format_);
  if (error < 0) Fail(target, error);
  avio_flush(format_->pb);
  // Buffered output can fail after the calls that produced it have returned, so the error state is
  // checked once everything is flushed.
  if (format_->pb->error < 0) Fail(target, format_->pb->error);
  error = avio_closep(&format_->pb);
  if (error < 0) Fail(target, error);
  // Last, so that a failure in any step above leaves the output uncommitted.
  staged_.Commit();
}

}  // namespace gw
