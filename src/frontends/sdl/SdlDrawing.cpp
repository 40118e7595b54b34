// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the picture: 4:3 with sharp pixels and black around it, on the graphics card or, where
// its rasterizer is software, straight into the window's framebuffer; the texts over it; and the
// screenshot, which is the picture alone.
#include "frontends/sdl/SdlDisplay.h"

#include <algorithm>

#include "frontends/host/FrameMoments.h"
#include "frontends/presentation/Colours.h"

namespace gw {

namespace {

constexpr int64_t kHintNs = 3'000'000'000;  // the hint at start

}  // namespace

PictureLayout SdlDisplay::Layout(int outputWidth, int outputHeight) const {
  const int largest = scaleOnCpu_ ? kCpuLargestRepeat : maxTexture_;
  return integerScale_ ? PictureLayout::Whole(shown_.width, shown_.height, outputWidth, outputHeight, largest)
                       : PictureLayout::For(shown_.width, shown_.height, outputWidth, outputHeight, largest);
}

void SdlDisplay::TakeScreenshotsDue() {
  if (AwaitingMove() || !shownAny_) return;
  for (; screenshotsAfterMove_ > 0; --screenshotsAfterMove_) TakeScreenshot();
}

void SdlDisplay::TakeScreenshot() {
  if (!shownAny_ || !screenshotSink_) return;
  const Frame native = shown_.View();
  // The 4:3 picture at the size the window shows it, scaled as the window scales it; the texts
  // over it are the window's, not the picture's.
  int outputWidth = 0, outputHeight = 0;
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      outputWidth = surface->w;
      outputHeight = surface->h;
    }
  } else {
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  }
  const PictureLayout layout = Layout(outputWidth, outputHeight);
  ShownPicture shown;
  shown.width = layout.width;
  shown.height = layout.height;
  shown.argb.resize(size_t(shown.width) * size_t(shown.height));
  const std::array<uint32_t, 256> colour = ShownColours();
  FramebufferScaler scaler;
  scaler.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
               shown.width, shown.height, shown.argb.data(), shown.width);
  screenshotSink_(native, shown);
}

void SdlDisplay::Keep(const Frame& frame) {
  shownAny_ = true;
  shown_ = OwnedFrame::Of(frame);
  // Every start, for a few seconds: a demo plays full screen with nothing that says how to
  // leave it or what else its player can do.
  if (!hintShown_) {
    hintShown_ = true;
    overlay_.Show(Overlay::Slot::Hint, {kHintText}, Clock().RealNow() + kHintNs);
  }
}

void SdlDisplay::Draw() {
  redraw_ = false;
  // Before the first picture only a long move's progress is drawn, over black.
  if (!shownAny_ && !overlay_.Showing(Overlay::Slot::Progress)) return;
  // The paused label goes with the pause and says what made it: the pause keys or a step in time.
  if (Paused()) {
    const std::string label = PausedByStep() ? FrameName(shown_.atNs).value_or(SecondsCut(shown_.atNs)) + kSteppedText
                                             : std::string(kPausedText);
    if (!overlay_.Showing(Overlay::Slot::Paused) || label != pausedLabel_)
      overlay_.Show(Overlay::Slot::Paused, {label});
    pausedLabel_ = label;
  } else {
    overlay_.Hide(Overlay::Slot::Paused);
  }
  const std::array<uint32_t, 256> colour = ShownColours();
  if (scaleOnCpu_) {
    DrawOnCpu(colour);
    return;
  }
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureLayout layout = Layout(outputWidth, outputHeight);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  SDL_Texture* shown = ScaledOnGpu(layout, colour);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (shown) SDL_RenderCopy(renderer_, shown, nullptr, &rect);
  DrawOverlayOnGpu(layout);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::DrawOverlayOnGpu(const PictureLayout& layout) {
  const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
  if (overlayTexturesFor_ != overlay_.Changes() || !SDL_RectEquals(&picture, &overlayPictureFor_)) {
    DropOverlayTextures();
    for (const OverlayBox& box : overlay_.Boxes({picture.x, picture.y, picture.w, picture.h})) {
      SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               box.area.width, box.area.height);
      if (texture == nullptr) continue;
      SDL_UpdateTexture(texture, nullptr, box.argb.data(), box.area.width * 4);
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      overlayTextures_.push_back({texture, SDL_Rect{box.area.x, box.area.y, box.area.width, box.area.height}});
    }
    overlayTexturesFor_ = overlay_.Changes();
    overlayPictureFor_ = picture;
  }
  for (const auto& [texture, place] : overlayTextures_) SDL_RenderCopy(renderer_, texture, nullptr, &place);
}

void SdlDisplay::DropOverlayTextures() {
  for (const auto& [texture, place] : overlayTextures_) SDL_DestroyTexture(texture);
  overlayTextures_.clear();
  overlayTexturesFor_ = ~uint64_t(0);
}

std::array<uint32_t, 256> SdlDisplay::ShownColours() const {
  std::array<uint32_t, 256> colour{};
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = Argb(shown_.palette[i]);
  return colour;
}

void SdlDisplay::DrawBlack() {
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
    }
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::DrawOnCpu(const std::array<uint32_t, 256>& colour) {
  // The surface is made anew when the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const PictureLayout layout = Layout(surface->w, surface->h);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  // The black around the picture is drawn only when the picture moves, and all of it when the
  // texts over it change: the framebuffer keeps them blended into the rows not written again.
  const bool moved =
      surface != cpuSurface_ || !SDL_RectEquals(&rect, &cpuRect_) || overlayOnCpuFor_ != overlay_.Changes();
  if (moved) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  cpuSurface_ = surface;
  cpuRect_ = rect;
  if (moved) {
    cpuBoxes_ = overlay_.Boxes({rect.x, rect.y, rect.w, rect.h});
    overlayOnCpuFor_ = overlay_.Changes();
  }
  const Uint32 format = surface->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* target = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(rect.y) * surface->pitch + ptrdiff_t(rect.x) * 4;
  // The framebuffer keeps the last picture: only rows whose source rows changed are written.
  std::vector<FramebufferScaler::Band> bands;
  if (direct) {
    bands =
        scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
                      rect.w, rect.h, reinterpret_cast<uint32_t*>(target), surface->pitch / 4, !moved);
    for (const FramebufferScaler::Band& b : bands) {
      for (const OverlayBox& box : cpuBoxes_) {
        BlendBox(box, reinterpret_cast<uint32_t*>(target), surface->pitch / 4, rect.x, rect.y, rect.y + b.begin,
                 rect.y + b.end);
      }
    }
  } else {
    // Another pixel format (a 16-bit screen): scaled aside, then converted.
    cpuScratch_.resize(size_t(rect.w) * size_t(rect.h));
    scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
                  rect.w, rect.h, cpuScratch_.data(), rect.w);
    for (const OverlayBox& box : cpuBoxes_)
      BlendBox(box, cpuScratch_.data(), rect.w, rect.x, rect.y, rect.y, rect.y + rect.h);
    const int bpp = surface->format->BytesPerPixel;
    target = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(rect.y) * surface->pitch + ptrdiff_t(rect.x) * bpp;
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, cpuScratch_.data(), rect.w * 4, format, target,
                      surface->pitch);
    bands.push_back({0, rect.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (moved) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const FramebufferScaler::Band& b : bands) rects.push_back({rect.x, rect.y + b.begin, rect.w, b.end - b.begin});
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

SDL_Texture* SdlDisplay::Fit(SDL_Texture*& texture, int access, int width, int height, SDL_ScaleMode scaleMode) {
  int haveWidth = 0, haveHeight = 0;
  if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &haveWidth, &haveHeight);
  if (texture && (haveWidth != width || haveHeight != height)) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  if (texture == nullptr) {
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture) SDL_SetTextureScaleMode(texture, scaleMode);
  }
  return texture;
}

SDL_Texture* SdlDisplay::ScaledOnGpu(const PictureLayout& layout, const std::array<uint32_t, 256>& colour) {
  if (!Fit(picture_, SDL_TEXTUREACCESS_STREAMING, shown_.width, shown_.height, SDL_ScaleModeNearest)) return nullptr;
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &texels, &pitch) != 0) return nullptr;
  for (int y = 0; y < shown_.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + ptrdiff_t(y) * pitch);
    const uint8_t* src = shown_.pixels.data() + size_t(y) * size_t(shown_.width);
    for (int x = 0; x < shown_.width; ++x) row[x] = colour[src[x]];
  }
  SDL_UnlockTexture(picture_);
  // Whole repeats first (sharp), then the one linear step to the rectangle.
  const int w = shown_.width * layout.scaleX, h = shown_.height * layout.scaleY;
  if (!Fit(upscaled_, SDL_TEXTUREACCESS_TARGET, w, h, SDL_ScaleModeLinear)) return picture_;
  if (SDL_SetRenderTarget(renderer_, upscaled_) != 0) return picture_;
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  return upscaled_;
}

}  // namespace gw
