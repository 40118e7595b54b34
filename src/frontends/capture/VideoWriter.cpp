// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/VideoWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

using Clock = std::chrono::steady_clock;

// Everything written to a memory file, from its start.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  ::lseek(fd, 0, SEEK_SET);
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

// A program's last line of error output, trimmed to fit a message.
std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const size_t lineStart = text.find_last_of("\r\n");
  std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
  if (last.size() > 300) last = last.substr(0, 300) + "...";
  return last;
}

int64_t SizeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : -1;
}

int64_t SizeOf(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? int64_t(info.st_size) : -1;
}

int MemoryFile(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  return fd;
}

std::string Seconds(std::chrono::milliseconds d) {
  char text[32];
  if (d.count() % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(d.count() / 1000));
  } else {
    std::snprintf(text, sizeof text, "%.1f s", double(d.count()) / 1000);
  }
  return text;
}

}  // namespace

std::vector<std::string> FfmpegArguments(OutputKind kind, int width, int height, int fps, const fs::path& file) {
  std::vector<std::string> a = {
      "-hide_banner", "-loglevel", "error", "-nostats",
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", std::to_string(width) + "x" + std::to_string(height),
      "-framerate", std::to_string(fps), "-i", "pipe:0",
      "-an", "-sn", "-dn", "-map_metadata", "-1", "-fflags", "+bitexact",
  };
  auto add = [&](std::initializer_list<const char*> more) { a.insert(a.end(), more.begin(), more.end()); };
  // Colours as a browser expects them from HD video.
  auto bt709 = [&] {
    add({"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709", "-color_primaries", "bt709",
         "-color_trc", "bt709", "-color_range", "tv"});
  };
  switch (kind) {
    case OutputKind::Mp4:
      add({"-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "16", "-profile:v", "high", "-threads", "8",
           "-pix_fmt", "yuv420p"});
      bt709();
      add({"-movflags", "+faststart", "-f", "mp4"});
      break;
    case OutputKind::Webm:
      add({"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "6", "-row-mt", "1",
           "-tile-columns", "2", "-threads", "8", "-pix_fmt", "yuv420p"});
      bt709();
      add({"-f", "webm"});
      break;
    case OutputKind::Avi:
      add({"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p", "-threads", "3", "-f", "avi"});
      break;
    default:
      break;
  }
  // "file:" so that no part of the name is read as a protocol or an option.
  add({"-y"});
  a.push_back("file:" + file.string());
  return a;
}


VideoWriter::VideoWriter(const fs::path& target, OutputKind kind, int width, int height, int fps,
                         std::chrono::milliseconds stall)
    : staged_(target), scaler_(width, height), stall_(stall) {
  const std::optional<std::string> ffmpeg = FindOnPath("ffmpeg");
  if (!ffmpeg) {
    throw CaptureError("cannot write " + Quoted(target) + ": the ffmpeg program is not on PATH (install ffmpeg)");
  }
  // What ffmpeg writes is read back with ffprobe, which comes with it, before it counts as done.
  const std::optional<std::string> ffprobe = FindOnPath("ffprobe");
  if (!ffprobe) {
    throw CaptureError("cannot write " + Quoted(target) + ": the ffprobe program is not on PATH (install ffmpeg)");
  }
  ffprobe_ = *ffprobe;
  std::vector<std::string> args = FfmpegArguments(kind, width, height, fps, staged_.Temp());
  args.insert(args.begin(), "ffmpeg");

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  input_ = pipeFds[1];
  // Our end never blocks, so that an encoder that stops reading is noticed.
  ::fcntl(input_, F_SETFL, O_NONBLOCK);
  // A frame is megabytes: a larger pipe means fewer trips between us and ffmpeg.
  ::fcntl(input_, F_SETPIPE_SZ, 1 << 20);
  try {
    errors_ = MemoryFile("ffmpeg-errors");
    ffmpeg_ = std::make_unique<ChildProcess>(*ffmpeg, args, pipeFds[0], -1, errors_);
  } catch (...) {
    ::close(pipeFds[0]);
    throw;
  }
  ::close(pipeFds[0]);
}

VideoWriter::~VideoWriter() {
  // Unfinished: ffmpeg goes first, so that the sending thread's write fails at once.
  abandon_ = true;
  if (ffmpeg_) ffmpeg_->Kill();
  StopSending();
  if (input_ >= 0) ::close(input_);
  if (errors_ >= 0) ::close(errors_);
}

void VideoWriter::StopSending() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (sender_.joinable()) sender_.join();
}

bool VideoWriter::Send(const uint8_t* data, size_t left) {
  auto lastProgress = Clock::now();
  while (left > 0) {
    const ssize_t n = ::write(input_, data, left);
    if (n > 0) {
      data += n;
      left -= size_t(n);
      lastProgress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;  // ffmpeg has gone (EPIPE): it says why
    if (abandon_) return false;
    if (Clock::now() - lastProgress >= stall_) {
      stalled_ = true;
      return false;
    }
    pollfd ready{input_, POLLOUT, 0};
    ::poll(&ready, 1, 100);
  }
  return true;
}

void VideoWriter::SendFrames() {
  BlockInterruptSignals();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::vector<uint8_t> rgb = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const bool sent = Send(rgb.data(), rgb.size());
    lock.lock();
    spare_.push_back(std::move(rgb));
    changed_.notify_all();
    if (!sent) {
      sendFailed_ = true;
      queue_.clear();
      return;
    }
  }
}

std::string VideoWriter::Said(int fd) const {
  // The file under the name the user gave, not its temporary one.
  std::string text = LastLine(ReadAll(fd));
  for (const std::string& temp : {"file:" + staged_.Temp().string(), staged_.Temp().string()}) {
    for (size_t at = text.find(temp); at != std::string::npos; at = text.find(temp, at)) {
      text.replace(at, temp.size(), staged_.Target().string());
    }
  }
  return text;
}

void VideoWriter::Failed(std::optional<int> end) {
  std::string why;
  const std::string said = Said(errors_);
  if (!end) {
    why = "ffmpeg made no progress for " + Seconds(stall_);
  } else if (stalled_) {
    why = "ffmpeg read nothing for " + Seconds(stall_);
  } else if (WIFSIGNALED(*end)) {
    why = "ffmpeg " + DescribeEnd(*end);
  } else if (!said.empty()) {
    why = "ffmpeg failed: " + said;
  } else {
    why = "ffmpeg " + DescribeEnd(*end) + " without saying why";
  }
  throw CaptureError("cannot write " + Quoted(staged_.Target()) + ": " + why);
}

void VideoWriter::SendingFailed() {
  StopSending();
  Failed(stalled_ ? std::optional<int>(ffmpeg_->Kill()) : ffmpeg_->WaitWatched(stall_));
}

void VideoWriter::Write(const Frame& frame) {
  if (scaled_ == nullptr || !last_.SamePicture(frame)) {
    last_ = OwnedFrame::Of(frame);
    scaled_ = &scaler_.Scale(frame);
  }
  std::unique_lock lock(mutex_);
  while (queue_.size() >= 2 && !sendFailed_) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    ThrowIfInterrupted();
  }
  if (sendFailed_) {
    lock.unlock();
    SendingFailed();
  }
  std::vector<uint8_t> rgb;
  if (!spare_.empty()) {
    rgb = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  rgb.assign(scaled_->begin(), scaled_->end());
  lock.lock();
  queue_.push_back(std::move(rgb));
  ++framesSent_;
  lock.unlock();
  changed_.notify_all();
  if (!sender_.joinable()) sender_ = std::thread([this] { SendFrames(); });
}

void VideoWriter::Finish(int64_t endNs) {
  (void)endNs;
  {
    std::unique_lock lock(mutex_);
    while (!queue_.empty() && !sendFailed_) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      ThrowIfInterrupted();
    }
  }
  StopSending();
  if (sendFailed_) SendingFailed();
  ::close(input_);
  input_ = -1;
  // Writing the file's end can take a while (a large video is rewritten to put its index
  // first): it counts as progress while the file or ffmpeg's CPU time grow.
  const std::optional<int> end = ffmpeg_->WaitWatched(stall_, [this] { return SizeOf(staged_.Temp()) + SizeOf(errors_); });
  // ffmpeg may report a failed write of the file's end and still exit with status 0.
  if (!end || !EndedWell(*end) || SizeOf(errors_) != 0) Failed(end);
  CheckWritten();
  staged_.Commit();
}

void VideoWriter::CheckWritten() {
  const int out = MemoryFile("ffprobe-output"), errors = MemoryFile("ffprobe-errors");
  std::optional<int> end;
  std::string counted, said;
  try {
    ChildProcess probe(ffprobe_,
                       {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                        "stream=nb_read_packets", "-of", "default=noprint_wrappers=1:nokey=1", "file:" + staged_.Temp().string()},
                       -1, out, errors);
    end = probe.WaitWatched(stall_);
    counted = ReadAll(out);
    said = Said(errors);
  } catch (...) {
    ::close(out);
    ::close(errors);
    throw;
  }
  ::close(out);
  ::close(errors);
  while (!counted.empty() && (counted.back() == '\n' || counted.back() == '\r')) counted.pop_back();
  const std::string start = "cannot write " + Quoted(staged_.Target()) + ": ffmpeg reported success but ";
  if (!end || !EndedWell(*end) || !said.empty() || counted.empty() ||
      counted.find_first_not_of("0123456789") != std::string::npos) {
    throw CaptureError(start + "the file cannot be read back" +
                       (said.empty() ? (end ? " (ffprobe " + DescribeEnd(*end) + ")" : "") : ": " + said));
  }
  if (std::stoll(counted) != framesSent_) {
    throw CaptureError(start + "the file holds " + counted + " of " + std::to_string(framesSent_) + " frames");
  }
}

}  // namespace gw
