// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/PictureFile.h"

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/PngWriter.h"

namespace gw {

// Holds on to one frame and leaves all encoding to Finish. Without a width scaler_ stays empty,
// which is what selects the indexed PNG there.
PictureFile::PictureFile(const std::filesystem::path& target, int width, int height) : staged_(target) {
  if (width > 0) scaler_.emplace(width, height);
}

void PictureFile::Write(const Frame& frame) {
  if (!picture_) picture_ = OwnedFrame::Of(frame);
}

void PictureFile::Finish(int64_t endNs) {
  (void)endNs;
  if (!picture_) return;
  try {
    const std::string temp = staged_.Temp().string();
    if (scaler_) {
      const std::vector<uint8_t>& rgb = scaler_->Scale(picture_->View());
      WriteRgbPng(temp, scaler_->Width(), scaler_->Height(), rgb.data(), {PixelAspect::Square});
    } else {
      WriteIndexedPng(temp, picture_->View(), {PixelAspect::Native});
    }
  } catch (const std::exception& e) {
    const std::string failure = e.what();
    // Keeps only the last part of the message, so "a: b: disk full" gives ": disk full" after the
    // target's name instead of the temporary one's.
    const size_t reason = failure.rfind(": ");
    throw CaptureError("cannot write " + Quoted(staged_.Target()) +
                       (reason != std::string::npos ? failure.substr(reason) : ""));
  }
  // Reached only after a complete write, so a failure never puts a partial picture under the
  // target's name.
  staged_.Commit();
}

}  // namespace gw
