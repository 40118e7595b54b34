// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/PngWriter.h"
#include "frontends/presentation/Colours.h"

namespace gw {

namespace {

// Writes frames as a looping GIF, holding each picture back until it is known how long it stays.
// Write scales a frame and keeps it in pending_; when a different picture comes, Flush gives the
// old one its delay and Emit encodes it against shown_, the last picture written. Finish flushes
// the last one, closes the file and only then commits the staged output. Delays are differences
// between absolute moments, so rounding does not add up over the run.
constexpr int kLongestDelay = 65535;  // hundredths in a GIF frame's 16-bit delay

bool SameColours(const OwnedFrame& a, const OwnedFrame& b) {
  return a.paletteSize == b.paletteSize && std::equal(a.palette.begin(), a.palette.begin() + a.paletteSize, b.palette.begin());
}

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

GifWriter::GifWriter(const std::filesystem::path& target, int width, int height)
    : staged_(target), scaler_(width, height) {
  int error = 0;
  gif_ = EGifOpenFileName(staged_.Temp().c_str(), false, &error);
  if (gif_ == nullptr) Fail(error);
  // The version goes out with the screen descriptor, so it is set first; the extensions used here
  // need GIF89. No global colour table is written, as each image brings its own.
  EGifSetGifVersion(gif_, true);
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) Fail(gif_->Error);
  // Played in a loop, as demos are watched.
  unsigned char loop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    Fail(gif_->Error);
  }
}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifWriter::Fail(int error) {
  // Saved at once, since the calls below may change errno. It is used only for the file errors,
  // where it can say more than giflib's text.
  const int saved = errno;
  std::string reason = GifErrorString(error) ? GifErrorString(error) : "error";
  if ((error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_CLOSE_FAILED || error == E_GIF_ERR_OPEN_FAILED) && saved != 0) {
    reason = std::strerror(saved);
  }
  throw CaptureError("cannot write " + Quoted(staged_.Target()) + ": " + reason);
}

void GifWriter::Write(const Frame& frame) {
  const OwnedFrame& picture = scaler_.Scale(frame);
  if (hasPending_ && picture == pending_) return;  // the picture stays: a longer delay
  if (hasPending_) Flush(Centiseconds(frame.atNs) - Centiseconds(pendingNs_));
  pending_ = picture;
  pendingNs_ = frame.atNs;
  hasPending_ = true;
}

void GifWriter::Flush(int64_t delay) {
  // A picture that would show for less than a hundredth never appears (above 100 frames a
  // second); its time goes to the next.
  if (delay <= 0) return;
  // 70,000 hundredths become 65,535 and then 4,465. The second Emit finds nothing changed and
  // writes a single pixel.
  while (delay > kLongestDelay) {
    Emit(pending_, kLongestDelay);
    delay -= kLongestDelay;
  }
  Emit(pending_, int(delay));
}

void GifWriter::Emit(const OwnedFrame& picture, int delay) {
  int left = 0, top = 0, right = picture.width - 1, bottom = picture.height - 1;
  // Pixels outside the rectangle stay on screen in their old colours, so a partial image works
  // only while the palettes match.
  if (hasShown_ && SameColours(picture, shown_)) {
    // Only the rectangle that changed; a frame that repeats the picture is one pixel.
    const int w = picture.width;
    auto rowSame = [&](int y) {
      const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(w);
      return std::equal(row, row + w, shown_.pixels.data() + size_t(y) * size_t(w));
    };
    while (top < bottom && rowSame(top)) ++top;
    while (bottom > top && rowSame(bottom)) --bottom;
    // Looks only at rows top to bottom, so the row trimming must come first; the rows outside are
    // already known to be the same. A change in rows 10 to 12 alone leaves top at 10 and bottom at
    // 12.
    auto columnSame = [&](int x) {
      for (int y = top; y <= bottom; ++y) {
        if (picture.pixels[size_t(y) * size_t(w) + size_t(x)] != shown_.pixels[size_t(y) * size_t(w) + size_t(x)]) return false;
      }
      return true;
    };
    while (left < right && columnSame(left)) ++left;
    while (right > left && columnSame(right)) --right;
  }

  // GIF colour tables hold a power of two entries: 17 colours get a table of 32, the rest filled
  // from a default Rgb6.
  int tableSize = 2;
  while (tableSize < picture.paletteSize) tableSize *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(tableSize, nullptr));
  if (!map) throw CaptureError("cannot write " + Quoted(staged_.Target()) + ": out of memory");
  for (int i = 0; i < tableSize; ++i) {
    const Rgb6 c = i < picture.paletteSize ? picture.palette[size_t(i)] : Rgb6{};
    map->Colors[i] = {Expand6(c.r), Expand6(c.g), Expand6(c.b)};
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR) Fail(gif_->Error);
  const int width = right - left + 1, height = bottom - top + 1;
  if (EGifPutImageDesc(gif_, left, top, width, height, false, map.get()) == GIF_ERROR) Fail(gif_->Error);
  for (int y = top; y <= bottom; ++y) {
    GifPixelType* row = const_cast<GifPixelType*>(&picture.pixels[size_t(y) * size_t(picture.width) + size_t(left)]);
    if (EGifPutLine(gif_, row, width) == GIF_ERROR) Fail(gif_->Error);
  }
  shown_ = picture;
  hasShown_ = true;
}

void GifWriter::Finish(int64_t endNs) {
  if (hasPending_) {
    // The last picture stands until the run's end, so that the delays add up to its length.
    const int64_t delay = Centiseconds(endNs) - Centiseconds(pendingNs_);
    // A last picture with no time left is dropped unless nothing was shown yet: then Flush does
    // nothing and Emit writes it with delay 0, so the file still holds an image.
    if (delay > 0 || !hasShown_) {
      Flush(std::max<int64_t>(delay, 0));
      if (delay <= 0) Emit(pending_, 0);
    }
    hasPending_ = false;
  }
  int error = 0;
  // Cleared so that Fail cannot report an errno left from earlier. gif_ is emptied before the
  // close, so that the destructor does not close the same handle again if Fail throws.
  errno = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail(error);
  staged_.Commit();
}

}  // namespace gw
