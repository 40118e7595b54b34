// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/VideoPlugin.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Staging.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

constexpr char kLibrary[] = "gnarfelwump-video.so";

// The folders that may hold the library: the private folder of an installed tree (from where
// the program is, so that a tree installed anywhere finds its own), then the program's own
// folder (a build tree).
std::vector<fs::path> Places() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {(folder / GNARF_VIDEO_LIBRARY_FROM_PROGRAM).lexically_normal(), folder};
}

using Open = decltype(&gnarfelwump_open_video);

// Loads the library once (it stays loaded: the writers it makes run its code); throws the
// reason it cannot be loaded, each time it is asked.
Open Load() {
  static std::mutex mutex;
  static Open open = nullptr;
  static std::string failure;
  std::lock_guard lock(mutex);
  if (open == nullptr && failure.empty()) {
    std::string looked;
    for (const fs::path& place : Places()) {
      const fs::path file = place / kLibrary;
      struct stat info {};
      if (::stat(file.c_str(), &info) != 0) {
        looked += (looked.empty() ? "" : " or ") + Quoted(place);
        continue;
      }
      void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        failure = "the video library " + Quoted(file) + " cannot be loaded: " + ::dlerror();
        break;
      }
      open = reinterpret_cast<Open>(::dlsym(library, "gnarfelwump_open_video"));
      if (open == nullptr) failure = "the video library " + Quoted(file) + " is not this render's";
      break;
    }
    if (open == nullptr && failure.empty()) {
      failure = "the video library " + std::string(kLibrary) + " is not installed (looked in " + looked + ")";
    }
  }
  if (open == nullptr) throw CaptureError(failure);
  return open;
}

}  // namespace

std::unique_ptr<FrameWriter> OpenVideoWriter(const VideoSettings& settings) {
  Open open = nullptr;
  try {
    open = Load();
  } catch (const CaptureError& e) {
    throw CaptureError("cannot write " + Quoted(settings.target) + ": " + e.what());
  }
  return std::unique_ptr<FrameWriter>(open(&settings));
}

}  // namespace gw
