// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/VideoWriter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/capture/PixelConversion.h"
#include "frontends/capture/VideoPlugin.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

// FFV1's slices fix its bitstream (its threads only share them out, one a core). x264's and VP9's
// threads change theirs, and each holds frames of its own: measured at 1280x960 on 15 cores
// (whole run, a busy machine), x264 took 194 MB on 3 threads, 231 on 4, 263 on 6 and 290 on 8
// (6 was 1.4 times as fast as 3), VP9 209 MB on 4 and 234 on 8 at about the same speed. So they
// get those of 3 and 4 that fit 200 MB at 1280x960, more for smaller pictures and fewer for
// larger ones, whatever the host's cores: the same arguments give the same file on every host.
constexpr int kFfv1Slices = 24;
constexpr int kX264Threads = 3;
constexpr int kVp9Threads = 4;
constexpr int kMostEncoderThreads = 8;
constexpr int kMjpegThreads = 3;  // frames at once; 3 to 8 took the same time, each more some 15 MB
constexpr int kOwnMapping = 128 * 1024;
constexpr int kMjpegQuality = 2;  // the scale of ffmpeg's -q:v, 2 the best
// Motion JPEG, the fastest encoder, takes a frame in less time than one thread scales and
// converts one (4:2:2 at 1280x960): measured on 15 cores, three kept it fed as well as four to six.
constexpr int kMostConverters = 3;

// `atDefault` threads at 1280x960, as many more or fewer as the picture is smaller or larger.
int ThreadsWithinMemory(int atDefault, int width, int height) {
  const int64_t fit = int64_t(atDefault) * 1280 * 960 / (int64_t(width) * height);
  return int(std::clamp<int64_t>(fit, 1, kMostEncoderThreads));
}

// av_strerror writes a generic text even for a code it does not know, so its result needs no
// check.
std::string AvError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The libraries' own lines are not printed; the last error among them details our message.
std::mutex libraryErrorMutex;
// Guarded by libraryErrorMutex, because encoder threads can log while another thread takes the
// text. There is one for the whole process, shared by the writers in it.
std::string libraryError;

// libavutil's levels grow as severity falls, so a level above AV_LOG_ERROR is a warning or mere
// information. Each new error replaces the one before.
void KeepLibraryError(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  const size_t start = line.find_first_not_of(' ');
  // A blank line has no first character to find, and substr(npos) would throw.
  line = start == std::string::npos ? "" : line.substr(start);
  if (line.rfind("Additional information: ", 0) == 0) line = line.substr(24);
  std::lock_guard lock(libraryErrorMutex);
  libraryError = line;
}

// Taking the text also clears it, so one error never details two failures.
std::string TakeLibraryError() {
  std::lock_guard lock(libraryErrorMutex);
  return std::exchange(libraryError, {});
}

// These options live in the encoder's private data, not in fields of the context. They can be set
// once the context was allocated for its encoder, and must be set before avcodec_open2 reads them.
void SetOption(AVCodecContext* codec, const char* name, const char* value) {
  av_opt_set(codec->priv_data, name, value, 0);
}

// The tags convert nothing: they tell a player how to read the samples, so they must agree with
// what RgbToYuv420Bt709 makes in Encode.
void Bt709(AVCodecContext* codec) {
  codec->colorspace = AVCOL_SPC_BT709;
  codec->color_primaries = AVCOL_PRI_BT709;
  codec->color_trc = AVCOL_TRC_BT709;
  codec->color_range = AVCOL_RANGE_MPEG;
}

}  // namespace

VideoWriter::VideoWriter(const fs::path& target, OutputKind kind, int width, int height, int fps, bool constantRate,
                         std::optional<int> crf)
    : staged_(target),
      width_(width),
      height_(height),
      kind_(kind),
      constantRate_(constantRate || kind == OutputKind::Avi) {
  // Blocks of 128 kB and more straight from the kernel and back to it: glibc would otherwise
  // raise that bound as the encoders free their packets, then keep such blocks in each thread's
  // heap, and a busy machine's timing left the .mkv's peak anywhere from 290 to 420 MB.
  mallopt(M_MMAP_THRESHOLD, kOwnMapping);
  av_log_set_callback(KeepLibraryError);
  TakeLibraryError();
  const char* container = kind == OutputKind::Mkv ? "matroska" : kind == OutputKind::Mp4 ? "mp4"
                          : kind == OutputKind::Webm ? "webm" : "avi";
  const std::string url = "file:" + staged_.Temp().string();
  int error = avformat_alloc_output_context2(&format_, nullptr, container, url.c_str());
  if (error < 0) Fail("cannot start the video writer", error);
  format_->flags |= AVFMT_FLAG_BITEXACT;

  OpenEncoder(kind, fps, crf);

  stream_ = avformat_new_stream(format_, nullptr);
  if (stream_ == nullptr) Fail("cannot start the video writer", AVERROR(ENOMEM));
  stream_->time_base = codec_->time_base;
  stream_->avg_frame_rate = codec_->framerate;
  error = avcodec_parameters_from_context(stream_->codecpar, codec_);
  if (error < 0) Fail("cannot start the video writer", error);

  packet_ = av_packet_alloc();
  lastPacket_ = av_packet_alloc();
  if (!packet_ || !lastPacket_) Fail(std::string("cannot start the ") + codecName_ + " encoder", AVERROR(ENOMEM));

  error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  AVDictionary* options = nullptr;
  // The index first, so that a browser plays the file while it loads.
  if (kind == OutputKind::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
  error = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);

  // The pictures are scaled and converted on a few threads while the encoder takes them in order
  // on one more (with its own threads): frame N+1 is scaled and converted while frame N is
  // encoded. FFV1, x264 and VP9 take longer for a frame than that: one converting thread keeps
  // them fed, and more would only hold more pictures (each job holds its RGB and its converted
  // copy, each converter a scaler: some 20 MB a converter at 1280x960).
  const bool fastEncoder = kind == OutputKind::Avi;
  const int converters = fastEncoder ? std::clamp(AvailableCores() / 3, 1, kMostConverters) : 1;
  pipeline_.emplace(
      staged_.Target().string(), converters, fastEncoder ? 2 : 1, [this](FrameJob& job) { Convert(job); },
      [this](FrameJob& job) { Encode(job); });
}

void VideoWriter::OpenEncoder(OutputKind kind, int fps, std::optional<int> crf) {
  const struct {
    OutputKind kind;
    const char* encoder;
    const char* name;
    AVPixelFormat format;
  } encoders[] = {{OutputKind::Mkv, "ffv1", "FFV1", AV_PIX_FMT_BGR0},
                  {OutputKind::Mp4, "libx264", "H.264", AV_PIX_FMT_YUV420P},
                  {OutputKind::Webm, "libvpx-vp9", "VP9", AV_PIX_FMT_YUV420P},
                  {OutputKind::Avi, "mjpeg", "Motion JPEG", AV_PIX_FMT_YUVJ422P}};
  const auto* e = &encoders[0];
  while (e->kind != kind) ++e;
  codecName_ = e->name;
  const std::string cannot = std::string("cannot start the ") + e->name + " encoder";
  const AVCodec* encoder = avcodec_find_encoder_by_name(e->encoder);
  if (encoder == nullptr) Fail("this libavcodec has no " + std::string(e->name) + " encoder", AVERROR_ENCODER_NOT_FOUND);
  codec_ = avcodec_alloc_context3(encoder);
  if (codec_ == nullptr) Fail(cannot, AVERROR(ENOMEM));
  codec_->width = width_;
  codec_->height = height_;
  codec_->pix_fmt = e->format;
  codec_->time_base = AVRational{1, fps};
  codec_->framerate = AVRational{fps, 1};
  codec_->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const std::optional<CrfRange> crfRange = CrfOf(kind);
  const std::string crfText = crfRange ? std::to_string(crf.value_or(crfRange->standard)) : "";
  switch (kind) {
    case OutputKind::Mkv:
      intraOnly_ = true;
      codec_->gop_size = 1;
      codec_->level = 3;
      codec_->slices = kFfv1Slices;
      codec_->thread_type = FF_THREAD_SLICE;
      codec_->thread_count = std::min(AvailableCores(), kFfv1Slices);
      av_opt_set_int(codec_->priv_data, "slicecrc", 1, 0);
      break;
    case OutputKind::Mp4:
      SetOption(codec_, "preset", "veryfast");
      SetOption(codec_, "tune", "animation");
      SetOption(codec_, "crf", crfText.c_str());
      SetOption(codec_, "x264-params", "sync-lookahead=0");
      codec_->profile = FF_PROFILE_H264_HIGH;
      codec_->thread_count = ThreadsWithinMemory(kX264Threads, width_, height_);
      Bt709(codec_);
      break;
    case OutputKind::Webm:
      SetOption(codec_, "crf", crfText.c_str());
      codec_->bit_rate = 0;
      SetOption(codec_, "deadline", "realtime");
      SetOption(codec_, "cpu-used", "6");
      SetOption(codec_, "row-mt", "1");
      SetOption(codec_, "tile-columns", "2");
      SetOption(codec_, "lag-in-frames", "0");
      codec_->thread_count = ThreadsWithinMemory(kVp9Threads, width_, height_);
      Bt709(codec_);
      break;
    case OutputKind::Avi:
      intraOnly_ = true;
      // Frames, not slices, on the threads: with slices the encoder falls back to its standard
      // Huffman tables, and the file grows by half.
      codec_->thread_type = FF_THREAD_FRAME;
      codec_->thread_count = kMjpegThreads;
      codec_->flags |= AV_CODEC_FLAG_QSCALE;
      codec_->global_quality = FF_QP2LAMBDA * kMjpegQuality;
      codec_->color_range = AVCOL_RANGE_JPEG;
      break;
    default:
      break;
  }
  // The encoder's own threads start here, and take the signal rule of the pipeline's workers.
  const InterruptSignalsBlocked blocked;
  const int error = avcodec_open2(codec_, encoder, nullptr);
  if (error < 0) Fail(cannot, error);
}

// Also the way out of an unfinished render: only Finish commits staged_, so the target's name is
// left alone.
VideoWriter::~VideoWriter() {
  pipeline_.reset();  // the encoding thread ends first
  Close();
}

void VideoWriter::Close() {
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&codec_);
  av_packet_free(&packet_);
  av_packet_free(&lastPacket_);
}

void VideoWriter::Fail(const std::string& what, int error) const {
  const std::string detail = TakeLibraryError();
  throw CaptureError(what + ": " + AvError(error) + (detail.empty() ? "" : " (" + detail + ")"));
}

void VideoWriter::Write(const Frame& frame) {
  const int64_t number = frames_++;
  const bool same = number > 0 && last_.SamePicture(frame);
  if (same && !constantRate_) return;  // the frame held back lasts longer
  if (!same) last_ = OwnedFrame::Of(frame);
  Release(number);
  FrameJob job = pipeline_->Take();
  job.number = number;
  job.repeat = same;
  // A repeat of an intra-only picture is its packet again: no pixels needed.
  if (!same || !intraOnly_) job.picture = last_;
  held_ = std::move(job);
}

void VideoWriter::Release(int64_t endNumber) {
  if (!held_) return;
  held_->duration = endNumber - held_->number;
  pipeline_->Push(std::move(*held_));
  // Moving from an optional leaves it filled, so without this the next Release would queue the
  // emptied job.
  held_.reset();
}

void VideoWriter::Scale(FrameJob& job) {
  std::unique_ptr<SharpScaler> scaler;
  {
    std::lock_guard lock(scalersMutex_);
    if (!scalers_.empty()) {
      scaler = std::move(scalers_.back());
      scalers_.pop_back();
    }
  }
  if (!scaler) scaler = std::make_unique<SharpScaler>(width_, height_);
  scaler->ScaleInto(job.picture.View(), job.rgb);
  std::lock_guard lock(scalersMutex_);
  scalers_.push_back(std::move(scaler));
}

void VideoWriter::Convert(FrameJob& job) {
  if (job.repeat && intraOnly_) return;  // a repeat of an intra-only picture: its packet again
  Scale(job);
  const std::string cannot = "cannot write " + Quoted(staged_.Target());
  if (!job.frame) {
    job.frame = std::shared_ptr<AVFrame>(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!job.frame) Fail(cannot, AVERROR(ENOMEM));
    job.frame->format = codec_->pix_fmt;
    job.frame->width = width_;
    job.frame->height = height_;
    const int error = av_frame_get_buffer(job.frame.get(), 0);
    if (error < 0) Fail(cannot, error);
  }
  // A copy of its own when the encoder still holds the last one.
  const int error = av_frame_make_writable(job.frame.get());
  if (error < 0) Fail(cannot, error);
  Planes planes;
  for (int i = 0; i < 3; ++i) {
    planes.data[i] = job.frame->data[i];
    planes.linesize[i] = job.frame->linesize[i];
  }
  switch (kind_) {
    case OutputKind::Mkv: RgbToBgr0(job.rgb.data(), width_, height_, planes); break;
    case OutputKind::Avi: RgbToYuv422Jpeg(job.rgb.data(), width_, height_, planes); break;
    default: RgbToYuv420Bt709(job.rgb.data(), width_, height_, planes); break;
  }
}

void VideoWriter::Encode(FrameJob& job) {
  // A picture that differs may still scale to the same one (an entry of the palette that no
  // pixel shows, two entries of one colour).
  if (!job.repeat) job.repeat = previous_ && job.rgb == previous_->rgb;
  if (constantRate_) {
    Send(job);
  } else if (job.repeat) {
    previous_->duration = job.number + job.duration - previous_->number;  // it lasts longer
  } else if (previous_) {
    Send(*previous_);
  }
  if (job.repeat) return;
  if (!previous_) previous_.emplace();
  std::swap(*previous_, job);  // the pipeline takes back the buffers of the frame before
}

void VideoWriter::Send(FrameJob& job) {
  if (job.repeat && intraOnly_) {
    // The packet before again, once the encoder has given it (its threads may still hold it).
    if (inEncoder_ > 0) {
      repeatsAfter_[lastSent_].push_back({job.number, job.duration});
    } else {
      StoreAgain(job.number, job.duration);
    }
    return;
  }
  AVFrame* picture = job.frame.get();
  picture->pts = job.number;
  picture->quality = codec_->global_quality;
  durations_[job.number] = job.duration;
  lastSent_ = job.number;
  ++inEncoder_;
  const int error = avcodec_send_frame(codec_, picture);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()) + ": the " + codecName_ + " encoder failed", error);
  Drain(false);
}

void VideoWriter::StoreAgain(int64_t number, int64_t duration) {
  const int error = av_packet_ref(packet_, lastPacket_);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
  packet_->pts = packet_->dts = number;
  packet_->duration = duration;
  Store(packet_);
}

void VideoWriter::Drain(bool flushing) {
  for (;;) {
    const int error = avcodec_receive_packet(codec_, packet_);
    if (error == AVERROR(EAGAIN) || (flushing && error == AVERROR_EOF)) return;
    if (error < 0) Fail("cannot write " + Quoted(staged_.Target()) + ": the " + codecName_ + " encoder failed", error);
    --inEncoder_;
    const int64_t pts = packet_->pts;
    const auto duration = durations_.find(pts);
    if (duration != durations_.end()) {
      packet_->duration = duration->second;
      durations_.erase(duration);
    }
    if (!intraOnly_) {
      Store(packet_);
      continue;
    }
    av_packet_unref(lastPacket_);
    const int refError = av_packet_ref(lastPacket_, packet_);
    if (refError < 0) Fail("cannot write " + Quoted(staged_.Target()), refError);
    Store(packet_);
    const auto repeats = repeatsAfter_.find(pts);
    if (repeats != repeatsAfter_.end()) {
      for (const auto& [number, frames] : repeats->second) StoreAgain(number, frames);
      repeatsAfter_.erase(repeats);
    }
  }
}

void VideoWriter::Store(AVPacket* packet) {
  packet->stream_index = stream_->index;
  av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
  const int error = av_write_frame(format_, packet);
  av_packet_unref(packet);
  if (error < 0) Fail("cannot write " + Quoted(staged_.Target()), error);
}

void VideoWriter::Finish(int64_t endNs) {
  (void)endNs;
  Release(frames_);
  pipeline_->Finish(waiting_);
  if (previous_ && !constantRate_) {
    // The last frame is stored even when it repeats, so that the file ends at its last frame's
    // moment for every reader (a container keeps no duration for a frame of its own).
    const int64_t lastNumber = frames_ - 1;
    if (previous_->number < lastNumber) {
      previous_->duration = lastNumber - previous_->number;
      Send(*previous_);
      previous_->number = lastNumber;
      previous_->duration = 1;
      previous_->repeat = true;
    }
    Send(*previous_);
  }
  previous_.reset();
  const std::string target = "cannot write " + Quoted(staged_.Target());
  int error = avcodec_send_frame(codec_, nullptr);
  if (error < 0) Fail(target, error);
  Drain(true);
  error = av_write_trailer(format_);
  if (error < 0) Fail(target, error);
  avio_flush(format_->pb);
  if (format_->pb->error < 0) Fail(target, format_->pb->error);
  error = avio_closep(&format_->pb);
  if (error < 0) Fail(target, error);
  staged_.Commit();
}

}  // namespace gw

// The entry the render looks up when it loads this library (VideoPlugin.h).
extern "C" gw::FrameWriter* gnarfelwump_open_video(const gw::VideoSettings* settings) {
  const gw::VideoSettings& s = *settings;
  return new gw::VideoWriter(s.target, s.kind, s.width, s.height, s.fps, s.constantRate, s.crf);
}
