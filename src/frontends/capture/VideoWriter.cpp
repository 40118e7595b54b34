#include "frontends/capture/VideoWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"

extern char** environ;

namespace fs = std::filesystem;

namespace gw {

std::optional<std::string> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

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
    case OutputKind::Mkv:
      add({"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "24", "-slicecrc", "1", "-pix_fmt", "bgr0", "-f", "matroska"});
      break;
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
      add({"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p", "-f", "avi"});
      break;
    default:
      break;
  }
  // "file:" so that no part of the name is read as a protocol or an option.
  add({"-y"});
  a.push_back("file:" + file.string());
  return a;
}

VideoWriter::VideoWriter(const fs::path& target, OutputKind kind, int width, int height, int fps)
    : staged_(target), scaler_(width, height) {
  const std::optional<std::string> ffmpeg = FindOnPath("ffmpeg");
  if (!ffmpeg) {
    throw CaptureError("cannot write " + Quoted(target) + ": the ffmpeg program is not on PATH (install ffmpeg)");
  }
  std::vector<std::string> args = FfmpegArguments(kind, width, height, fps, staged_.Temp());
  args.insert(args.begin(), *ffmpeg);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  input_ = pipeFds[1];
  // A frame is megabytes: a larger pipe means fewer trips between us and ffmpeg.
  ::fcntl(input_, F_SETPIPE_SZ, 1 << 20);
  errors_ = ::memfd_create("ffmpeg-errors", MFD_CLOEXEC);
  if (errors_ < 0) {
    ::close(pipeFds[0]);
    throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors_, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a Ctrl+C at the terminal reaches only us and we stop it;
  // default signal handling and an empty mask, whatever we set for ourselves.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);

  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int error = posix_spawn(&child_, ffmpeg->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[0]);
  if (error != 0) {
    child_ = -1;
    throw CaptureError("cannot start " + *ffmpeg + ": " + std::strerror(error));
  }
}

VideoWriter::~VideoWriter() {
  // Unfinished: ffmpeg goes first, so that a write blocked on its pipe returns.
  if (child_ > 0) ::kill(child_, SIGKILL);
  StopSending();
  if (input_ >= 0) ::close(input_);
  if (child_ > 0) Reap();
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

void VideoWriter::SendFrames() {
  // Signals are the main thread's to notice.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::vector<uint8_t> rgb = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const uint8_t* data = rgb.data();
    size_t left = rgb.size();
    bool failed = false;
    while (left > 0 && !failed) {
      const ssize_t n = ::write(input_, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;  // ffmpeg has gone (EPIPE): it says why
        break;
      }
      data += n;
      left -= size_t(n);
    }
    lock.lock();
    spare_.push_back(std::move(rgb));
    changed_.notify_all();
    if (failed) {
      sendFailed_ = true;
      queue_.clear();
      return;
    }
  }
}

int VideoWriter::Reap() {
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) {
      child_ = -1;
      return 1;
    }
  }
  child_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void VideoWriter::Failed() {
  // ffmpeg's own last word, on one line.
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  ::lseek(errors_, 0, SEEK_SET);
  while ((n = ::read(errors_, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const size_t lineStart = text.find_last_of("\r\n");
  std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
  if (last.size() > 300) last = last.substr(0, 300) + "...";
  if (last.empty()) last = "it stopped without saying why";
  throw CaptureError("cannot write " + Quoted(staged_.Target()) + ": ffmpeg failed: " + last);
}

void VideoWriter::Write(const Frame& frame) {
  const size_t count = size_t(frame.width) * size_t(frame.height);
  const bool same = frame.mode == lastMode_ && frame.paletteSize == lastPaletteSize_ && lastPixels_.size() == count &&
                    std::equal(frame.pixels, frame.pixels + count, lastPixels_.begin()) &&
                    std::equal(frame.palette->begin(), frame.palette->begin() + frame.paletteSize, lastPalette_.begin());
  if (!same) {
    lastPixels_.assign(frame.pixels, frame.pixels + count);
    lastPalette_ = *frame.palette;
    lastMode_ = frame.mode;
    lastPaletteSize_ = frame.paletteSize;
    scaled_ = &scaler_.Scale(frame);
  }
  std::unique_lock lock(mutex_);
  while (queue_.size() >= 2 && !sendFailed_) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    ThrowIfInterrupted();
  }
  if (sendFailed_) {
    lock.unlock();
    StopSending();
    Reap();
    Failed();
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
  if (sendFailed_) {
    Reap();
    Failed();
  }
  ::close(input_);
  input_ = -1;
  int status = 0;
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(child_, &raw, 0);
    if (done == child_) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (errno != EINTR) {
      status = 1;
      break;
    }
    ThrowIfInterrupted();
  }
  child_ = -1;
  if (status != 0) Failed();
  staged_.Commit();
}

}  // namespace gw
