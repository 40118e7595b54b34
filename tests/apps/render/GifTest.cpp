// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump-render writing an animated GIF.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/GifWriter.h"
#include "frontends/capture/PngFrames.h"
#include "frontends/capture/PngWriter.h"
#include "frontends/capture/Render.h"
#include "frontends/capture/Scaling.h"
#include "frontends/presentation/Colours.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;
using Rgb8 = std::array<uint8_t, 3>;

// The GIF as a viewer plays it: the picture after each frame, and how long it stands.
struct Played {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<int> delays;
  std::vector<std::vector<Rgb8>> pictures;
};

Played Play(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) throw std::runtime_error("cannot open " + path.string());
  if (DGifSlurp(gif) == GIF_ERROR) throw std::runtime_error("bad GIF " + path.string());
  Played p;
  p.width = gif->SWidth;
  p.height = gif->SHeight;
  std::vector<Rgb8> canvas(size_t(p.width) * size_t(p.height), Rgb8{0, 0, 0});
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        p.loops = true;
      }
    }
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    const GifImageDesc& d = image.ImageDesc;
    EXPECT_NE(d.ColorMap, nullptr) << "frame " << i << " carries its own palette";
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)]];
        canvas[size_t(d.Top + y) * size_t(p.width) + size_t(d.Left + x)] = {c.Red, c.Green, c.Blue};
      }
    }
    p.delays.push_back(control.DelayTime);
    p.pictures.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return p;
}

// The picture standing at hundredth `cs` of the play.
const std::vector<Rgb8>& At(const Played& p, int64_t cs) {
  int64_t t = 0;
  for (size_t i = 0; i < p.delays.size(); ++i) {
    t += p.delays[i];
    if (cs < t) return p.pictures[i];
  }
  return p.pictures.back();
}

// A snapshot scaled the GIF's way, as colours.
std::vector<Rgb8> ScaledSnapshot(const fs::path& png, int width, int height) {
  const SnapshotFrame snapshot(png);
  NearestScaler scaler(width, height);
  const OwnedFrame& scaled = scaler.Scale(snapshot.Get());
  std::vector<Rgb8> colours;
  for (uint8_t v : scaled.pixels) {
    const Rgb6 c = scaled.palette[v];
    colours.push_back({Expand6(c.r), Expand6(c.g), Expand6(c.b)});
  }
  return colours;
}



TEST(Gif, PaletteExactFramesWhoseDelaysAddUpToTheRun) {
  ScratchDir dir;
  const ProcessResult r = RunRender(ShortRun({"--timeline", "--snapshots", "S", "démo run.gif"}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Played gif = Play(dir / "démo run.gif");
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 480);
  EXPECT_TRUE(gif.loops);
  int64_t total = 0;
  for (int d : gif.delays) total += d;
  EXPECT_EQ(total, Centiseconds(ShortRunFigures(35).endNs));

  // Just before a scene that ends in a pause ends, the GIF shows its snapshot, pixel for pixel
  // in the snapshot's own colours.
  const std::map<std::string, int64_t> ends = SceneEnds(r.out);
  for (const auto& [scene, file] : {std::pair{"notice", "01-notice.png"}, {"loading", "02-loading.png"}, {"title", "03-title.png"}}) {
    EXPECT_EQ(At(gif, Centiseconds(ends.at(scene)) - 2), ScaledSnapshot(dir / "S" / file, 640, 480)) << scene;
  }

  // Every frame of the run, rendered as PNG frames at the same rate, stands in the GIF from
  // its own moment on.
  ASSERT_EQ(RunRender(ShortRun({"--fps", "35", "--native", "frames/"}), {.cwd = dir.Path()}).status, 0);
  std::string previousBytes;
  std::vector<Rgb8> expected;
  for (int64_t k = 0;; ++k) {
    const fs::path png = dir / "frames" / FrameFileName(k + 1);
    if (!fs::exists(png)) break;
    std::string bytes = ReadBytes(png);
    if (bytes != previousBytes) expected = ScaledSnapshot(png, 640, 480);
    previousBytes = std::move(bytes);
    const int64_t atNs = (k * 1'000'000'000 + 34) / 35;
    const std::vector<Rgb8>& shown = At(gif, Centiseconds(atNs));
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_EQ(std::memcmp(shown.data(), expected.data(), shown.size() * sizeof(Rgb8)), 0) << "frame " << k;
  }
  fs::remove_all(dir / "frames");

  // The same arguments give the same bytes; nothing else is left.
  ASSERT_EQ(RunRender(ShortRun({"again.gif"}), {.cwd = dir.Path()}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "démo run.gif"), ReadBytes(dir / "again.gif"));
  for (const std::string& name : dir.Listing()) {
    EXPECT_TRUE(name == "S" || name.rfind("S/", 0) == 0 || name == "again.gif" || name == "démo run.gif") << name;
    EXPECT_EQ(name.find("/."), std::string::npos) << name;
  }
}

TEST(Gif, OtherRatesAndSizesKeepTheDelaysExactAndTheBorderBlack) {
  ScratchDir dir;
  for (const auto& [fps, size] : {std::pair{"150", "64x48"}, {"7", "100x40"}}) {
    const ProcessResult r = RunRender(ShortRun({"--fps", fps, "--size", size, "out.gif"}), {.cwd = dir.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Played gif = Play(dir / "out.gif");
    int64_t total = 0;
    for (int d : gif.delays) {
      EXPECT_GE(d, 1) << fps;
      total += d;
    }
    EXPECT_EQ(total, Centiseconds(ShortRunFigures(std::stoi(fps)).endNs)) << fps;
    if (std::string(size) == "100x40") {
      // The 4:3 picture is 53x40 in the middle: the columns beside it stay black.
      EXPECT_EQ(gif.width, 100);
      for (const auto& picture : gif.pictures) {
        for (int y = 0; y < 40; ++y) {
          for (int x : {0, 22, 76, 99}) ASSERT_EQ(picture[size_t(y) * 100 + size_t(x)], (Rgb8{0, 0, 0}));
        }
      }
    }
  }
}

}  // namespace
}  // namespace gw::test
