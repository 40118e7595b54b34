// SPDX-License-Identifier: GPL-2.0-or-later
// The codec alone on the render's own pictures: reads the frames a lossless .mkv of the render
// stores, converts them as the render does, and encodes and muxes them with the render's
// settings (VideoWriter.cpp) and thread counts. The frames are read and converted a batch at a
// time, untimed; only the encoder and the muxer are timed, so the figure is what the codec
// needs with its input ready (bench/codec-alone.py pairs it with the render).
//   CodecAlone SOURCE.mkv mkv|mp4|webm|avi OUTPUT [THREADS]   prints the seconds encoding took
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "frontends/capture/PixelConversion.h"

namespace {

// The code is turned into words only when negative, as libav's errors are; otherwise the text
// stays empty and the message stands alone. Exits with status 1 and frees nothing.
[[noreturn]] void Die(const std::string& what, int error = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (error < 0) av_strerror(error, text, sizeof text);
  std::fprintf(stderr, "CodecAlone: %s %s\n", what.c_str(), text);
  std::exit(1);
}

// Zero and positive results pass: avformat_write_header, for one, may return a positive value on
// success.
void Check(int error, const char* what) {
  if (error < 0) Die(what, error);
}

constexpr int kBatch = 100;  // frames held converted at a time (100 of BGR0 at 1280x960: 490 MB)

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Die("usage: CodecAlone SOURCE.mkv mkv|mp4|webm|avi OUTPUT [THREADS]");
  const std::string kind = argv[2];
  // Left out, 0 or not a number, this is 0, and each format below falls back to its own thread
  // count.
  const int threadsAsked = argc > 4 ? std::atoi(argv[4]) : 0;

  // The source: FFV1 of RGB (BGR0), as the render stores it.
  AVFormatContext* in = nullptr;
  Check(avformat_open_input(&in, argv[1], nullptr, nullptr), "cannot open the source");
  Check(avformat_find_stream_info(in, nullptr), "cannot read the source");
  // The decoder follows the codec id of the file's first stream, whatever the variable is called.
  const AVCodec* ffv1 = avcodec_find_decoder(in->streams[0]->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(ffv1);
  avcodec_parameters_to_context(decoder, in->streams[0]->codecpar);
  // 0 lets libavcodec choose the thread count; decoding is outside the timed part, so this doesn't
  // touch the figure.
  decoder->thread_count = 0;
  Check(avcodec_open2(decoder, ffv1, nullptr), "cannot open the decoder");
  const int width = decoder->width, height = decoder->height, fps = 70;

  // Any word other than mkv, mp4 or webm ends up as avi, here and in the choices below.
  const char* container = kind == "mkv" ? "matroska" : kind == "mp4" ? "mp4" : kind == "webm" ? "webm" : "avi";
  AVFormatContext* out = nullptr;
  Check(avformat_alloc_output_context2(&out, nullptr, container, argv[3]), "cannot start the muxer");
  out->flags |= AVFMT_FLAG_BITEXACT;
  const char* name = kind == "mkv" ? "ffv1" : kind == "mp4" ? "libx264" : kind == "webm" ? "libvpx-vp9" : "mjpeg";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = width;
  encoder->height = height;
  // One tick is one frame at 70 a second, so pts values count frames.
  encoder->time_base = AVRational{1, fps};
  encoder->framerate = AVRational{fps, 1};
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  // Such containers keep the codec's parameters in their own header. The flag has to be set before
  // avcodec_open2, which produces them.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Only labels the stream; the pixels themselves are converted in take.
  auto bt709 = [&] {
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
  };
  if (kind == "mkv") {
    encoder->pix_fmt = AV_PIX_FMT_BGR0;
    encoder->gop_size = 1;
    encoder->level = 3;
    encoder->slices = 24;
    encoder->thread_type = FF_THREAD_SLICE;
    // Threads work on slices, so more than the 24 slices would stand idle. If the host can't tell
    // its core count, the 0 leaves the choice to libavcodec.
    encoder->thread_count = threadsAsked ? threadsAsked : std::min(int(std::thread::hardware_concurrency()), 24);
    av_opt_set_int(encoder->priv_data, "slicecrc", 1, 0);
  } else if (kind == "mp4") {
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    av_opt_set(encoder->priv_data, "tune", "animation", 0);
    av_opt_set(encoder->priv_data, "crf", "16", 0);
    av_opt_set(encoder->priv_data, "x264-params", "sync-lookahead=0", 0);
    encoder->profile = FF_PROFILE_H264_HIGH;
    encoder->thread_count = threadsAsked ? threadsAsked : 3;
    bt709();
  } else if (kind == "webm") {
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    av_opt_set(encoder->priv_data, "crf", "24", 0);
    // With libvpx, crf means constant quality only when the bit rate is 0; otherwise the rate acts
    // as a cap.
    encoder->bit_rate = 0;
    av_opt_set(encoder->priv_data, "deadline", "realtime", 0);
    av_opt_set(encoder->priv_data, "cpu-used", "6", 0);
    av_opt_set(encoder->priv_data, "row-mt", "1", 0);
    // A base-2 logarithm: 2 asks for up to 4 tile columns.
    av_opt_set(encoder->priv_data, "tile-columns", "2", 0);
    av_opt_set(encoder->priv_data, "lag-in-frames", "0", 0);
    encoder->thread_count = threadsAsked ? threadsAsked : 4;
    bt709();
  } else {
    encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
    encoder->thread_type = FF_THREAD_FRAME;
    encoder->thread_count = threadsAsked ? threadsAsked : 3;
    // Fixed quantiser instead of a bit rate: the scale of 2, in lambda units, is also copied to
    // each picture in take.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 2;
    encoder->color_range = AVCOL_RANGE_JPEG;
  }
  Check(avcodec_open2(encoder, codec, nullptr), "cannot open the encoder");
  AVStream* stream = avformat_new_stream(out, nullptr);
  stream->time_base = encoder->time_base;
  // Must follow avcodec_open2, so that any global header is copied to the stream as well.
  avcodec_parameters_from_context(stream->codecpar, encoder);
  Check(avio_open(&out->pb, argv[3], AVIO_FLAG_WRITE), "cannot write the output");
  AVDictionary* options = nullptr;
  if (kind == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  Check(avformat_write_header(out, &options), "cannot write the header");
  av_dict_free(&options);

  using Clock = std::chrono::steady_clock;
  Clock::duration encoding{};
  AVPacket* packet = av_packet_alloc();
  AVPacket* coded = av_packet_alloc();
  AVFrame* decoded = av_frame_alloc();
  std::vector<AVFrame*> batch;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  int64_t frames = 0;
  // Writes out all packets the encoder has ready. EAGAIN means it wants another frame first; the
  // end of the stream is expected only when flushing, and otherwise counts as a failure.
  auto drain = [&](bool flushing) {
    for (;;) {
      const int error = avcodec_receive_packet(encoder, coded);
      if (error == AVERROR(EAGAIN) || (flushing && error == AVERROR_EOF)) return;
      Check(error, "the encoder failed");
      coded->stream_index = 0;
      // avformat_write_header may have replaced the stream's time base: with Matroska's
      // milliseconds, frame 7 at 1/70 becomes 100.
      av_packet_rescale_ts(coded, encoder->time_base, stream->time_base);
      Check(av_write_frame(out, coded), "cannot write a packet");
    }
  };
  // The timed part: encodes, muxes and frees the pictures held. An empty batch does no harm.
  auto encodeBatch = [&] {
    const Clock::time_point start = Clock::now();
    for (AVFrame* f : batch) {
      Check(avcodec_send_frame(encoder, f), "the encoder failed");
      drain(false);
      // Frees the picture through a copy of the pointer, so the batch holds dead pointers until
      // the clear below.
      av_frame_free(&f);
    }
    encoding += Clock::now() - start;
    batch.clear();
  };
  // Each stored frame once, converted as the render converts it.
  auto take = [&](AVFrame* f) {
    for (int y = 0; y < height; ++y) {
      // Stepping by linesize matters, as rows may be padded beyond width * 4 bytes.
      const uint8_t* row = f->data[0] + ptrdiff_t(y) * f->linesize[0];
      uint8_t* to = &rgb[size_t(y) * size_t(width) * 3];
      for (int x = 0; x < width; ++x, row += 4) {
        *to++ = row[2];
        *to++ = row[1];
        *to++ = row[0];
      }
    }
    // Each picture needs its own buffer, since up to kBatch of them wait together.
    AVFrame* picture = av_frame_alloc();
    picture->format = encoder->pix_fmt;
    picture->width = width;
    picture->height = height;
    Check(av_frame_get_buffer(picture, 0), "out of memory");
    gw::Planes planes;
    for (int i = 0; i < 3; ++i) {
      planes.data[i] = picture->data[i];
      planes.linesize[i] = picture->linesize[i];
    }
    if (kind == "mkv") {
      gw::RgbToBgr0(rgb.data(), width, height, planes);
    } else if (kind == "avi") {
      gw::RgbToYuv422Jpeg(rgb.data(), width, height, planes);
    } else {
      gw::RgbToYuv420Bt709(rgb.data(), width, height, planes);
    }
    // Source ticks become frame numbers, rounded to the nearest: at 1/1000, 29 gives 2.03, so 2.
    picture->pts = av_rescale_q(f->pts, in->streams[0]->time_base, encoder->time_base);
    picture->quality = encoder->global_quality;
    batch.push_back(picture);
    ++frames;
    if (batch.size() == kBatch) encodeBatch();
  };
  while (av_read_frame(in, packet) >= 0) {
    Check(avcodec_send_packet(decoder, packet), "cannot decode the source");
    av_packet_unref(packet);
    while (avcodec_receive_frame(decoder, decoded) == 0) take(decoded);
  }
  // A null packet makes the decoder hand over the frames it still holds back.
  avcodec_send_packet(decoder, nullptr);
  while (avcodec_receive_frame(decoder, decoded) == 0) take(decoded);
  // The remainder, such as the last 50 of 250 frames, has to go in before the encoder is told to
  // finish.
  encodeBatch();
  const Clock::time_point start = Clock::now();
  // A null frame ends the input, and the packets still inside come out in drain; this counts as
  // encoding time.
  Check(avcodec_send_frame(encoder, nullptr), "the encoder failed");
  drain(true);
  // For mp4, faststart moves the index to the front here, so that rewriting is timed too.
  Check(av_write_trailer(out), "cannot write the trailer");
  Check(avio_closep(&out->pb), "cannot write the output");
  encoding += Clock::now() - start;
  std::printf("%.3f %lld\n", std::chrono::duration<double>(encoding).count(), static_cast<long long>(frames));
  return 0;
}
