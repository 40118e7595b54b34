// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/RenderObserver.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "frontends/capture/CaptureError.h"
#include "driver/RunDemo.h"
#include "frontends/capture/PngWriter.h"

namespace gw {

namespace {

// NN-name.png for one of the run's scenes: a snapshot an earlier run left, replaced by this one's.
bool IsSnapshotName(const std::string& file) {
  const std::string_view f = file;
  // The length test comes first because it guards the fixed indexes after it; eight characters is
  // the shortest match, as in "01-a.png". The casts keep bytes above 127 from reaching isdigit as
  // negative values, which is undefined.
  if (f.size() < 8 || !std::isdigit(static_cast<unsigned char>(f[0])) ||
      !std::isdigit(static_cast<unsigned char>(f[1])) || f[2] != '-' || !f.ends_with(".png")) {
    return false;
  }
  // Seven is the "NN-" in front plus the ".png" behind: "03-intro.png" has 12 characters, so 5 are
  // taken from position 3, giving "intro".
  const std::string_view scene = f.substr(3, f.size() - 7);
  for (std::string_view name : SceneNames()) {
    if (scene == name) return true;
  }
  return false;
}

}  // namespace

// scrollerKey_ reads settings_, not the moved-from parameter, so settings_ must stay declared
// before it in the class.
RenderObserver::RenderObserver(HeadlessDisplay& display, Settings settings)
    : settings_(std::move(settings)), scrollerKey_(display, settings_.scrollerFrames) {
  if (settings_.snapshots) snapshots_.emplace(*settings_.snapshots, "snapshots");
  if (settings_.snapshotSize) snapshotScaler_.emplace(settings_.snapshotSize->width, settings_.snapshotSize->height);
}

void RenderObserver::SceneStarts(std::string_view name, int64_t atNs) {
  // Counted before use, so the first scene's snapshot is numbered 01.
  ++index_;
  scene_ = name;
  startNs_ = atNs;
  scrollerKey_.SceneStarts(name, atNs);
}

// Relies on the index_ and startNs_ that the matching SceneStarts left, so a scene must end before
// the next one starts.
void RenderObserver::SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) {
  scenes_.push_back({std::string(name), startNs_, atNs});
  if (snapshots_) {
    char file[64];
    std::snprintf(file, sizeof file, "%02d-%.*s.png", index_, int(name.size()), name.data());
    try {
      // Written to the staging folder; the target folder gets the picture only when Finish commits
      // the set.
      const std::string path = (snapshots_->Temp() / file).string();
      if (snapshotScaler_) {
        const std::vector<uint8_t>& rgb = snapshotScaler_->Scale(screen);
        WriteRgbPng(path, snapshotScaler_->Width(), snapshotScaler_->Height(), rgb.data(), {PixelAspect::Square});
      } else {
        WriteIndexedPng(path, screen, {PixelAspect::Native});
      }
    } catch (const std::exception& e) {
      // The error names the file as it would be called in the target, since the staging path means
      // nothing to the user. Only the text from the last ": " on is kept as the reason.
      std::string message = "cannot write " + Quoted(snapshots_->Target() / file);
      const std::string what = e.what();
      const size_t reason = what.rfind(": ");
      if (reason != std::string::npos) message += what.substr(reason);
      throw CaptureError(message);
    }
  }
  if (settings_.timeline) {
    if (settings_.progress) settings_.progress->Done();
    std::fputs(TimelineLine(name, startNs_, atNs).c_str(), settings_.timeline);
  }
}

void RenderObserver::KeyPolled(int64_t atNs) { scrollerKey_.KeyPolled(atNs); }

void RenderObserver::Finish(const std::vector<std::string>& written) {
  std::string pictures;
  for (const std::string& output : written) pictures += (pictures.empty() ? "" : " and ") + Quoted(output);
  if (snapshots_) {
    try {
      // The predicate decides which files already in the folder count as an earlier run's and may
      // be replaced.
      snapshots_->Commit(IsSnapshotName);
    } catch (const CaptureError& e) {
      // The output went in before the snapshots failed: the message says so.
      if (pictures.empty()) throw;
      throw CaptureError(std::string(e.what()) + "; " + pictures + (written.size() > 1 ? " were" : " was") + " written");
    }
    // Added only after the commit succeeded, so that a timeline failure below can list the
    // snapshots as written.
    pictures += (pictures.empty() ? "the snapshots in " : " and the snapshots in ") + Quoted(snapshots_->Target());
  }
  // The fputs results in SceneEnds are not checked: ferror catches those failures, fflush those
  // still in the buffer.
  if (settings_.timeline && (std::fflush(settings_.timeline) != 0 || std::ferror(settings_.timeline))) {
    const int error = errno;
    throw CaptureError(
        std::string("cannot write the timeline to standard output: ") + std::strerror(error) +
        (pictures.empty() ? "" : "; " + pictures + (written.size() > 1 || snapshots_ ? " were" : " was") + " written"));
  }
}

}  // namespace gw
