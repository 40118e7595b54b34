// SPDX-License-Identifier: GPL-2.0-or-later
// make-icon: the program's icon from the demo's own picture of the rings.
//   make-icon RING.png OUTDIR SIZE...
// RING.png is the render's native snapshot of the ring scene (320x200) at --clock 12:00:00 with a
// key at 80 s. The middle of its largest ring is the icon: yellow bands around a dark circle and a
// dim centre, cut out round on a transparent ground, the pixels taken 5:6 as the 4:3 screen shows
// them so the rings stay round, and written as OUTDIR/SIZExSIZE/gnarfelwump.png for every SIZE, as
// the hicolor icon theme lays them out.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The ring's centre is pixel (189, 61) of the snapshot, its dark circle 25 columns (21 rows) out;
// the icon is the square 144 columns by 120 rows around it (the top row of the screen bounds it),
// and the round cut-out stays clear of the ball that overlaps the ring lower right.
constexpr double kCentreX = 189.5, kCentreY = 61.5;
constexpr double kHalfWidth = 72, kHalfHeight = kHalfWidth * 5 / 6;  // 5:6 pixels
constexpr double kCutOut = 0.95;                                      // of the square's half
constexpr int kSubsamples = 16;                                         // per icon pixel, each way

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "make-icon: %s\n", message.c_str());
  std::exit(1);
}

Picture Read(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) Fail(std::string(path) + ": " + image.message);
  image.format = PNG_FORMAT_RGB;
  Picture picture{int(image.width), int(image.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    Fail(std::string(path) + ": " + image.message);
  }
  return picture;
}

// Each icon pixel is the mean of the snapshot's pixels under it, weighted by how much of it they
// cover (sampled on a fine grid), and as opaque as the share of it inside the cut-out: smaller
// sizes keep the rings' shading instead of dropping rows, larger ones keep the pixels sharp but
// for one blended step at each edge, and the rim is smooth.
std::vector<uint8_t> Icon(const Picture& ring, int size) {
  std::vector<uint8_t> out(size_t(size) * size * 4);
  constexpr int kSamples = kSubsamples * kSubsamples;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum[3] = {0, 0, 0}, inside = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          // -1..1 across the icon, then into the snapshot.
          const double u = 2 * (x + (sx + 0.5) / kSubsamples) / size - 1;
          const double v = 2 * (y + (sy + 0.5) / kSubsamples) / size - 1;
          if (u * u + v * v > kCutOut * kCutOut) continue;
          const uint8_t* p = ring.At(int(std::floor(kCentreX + u * kHalfWidth)), int(std::floor(kCentreY + v * kHalfHeight)));
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++inside;
        }
      }
      uint8_t* o = &out[(size_t(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) o[c] = inside ? uint8_t((sum[c] + inside / 2) / inside) : 0;
      o[3] = uint8_t((inside * 255 + kSamples / 2) / kSamples);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Fail("usage: make-icon RING.png OUTDIR SIZE...");
  const Picture ring = Read(argv[1]);
  if (ring.width != 320 || ring.height != 200) Fail(std::string(argv[1]) + ": not a 320x200 snapshot");
  // The ring's dark circle and its bright outer band: another picture would make another icon.
  const uint8_t* dark = ring.At(int(kCentreX) + 25, int(kCentreY));
  const uint8_t* bright = ring.At(int(kCentreX), 0);
  if (dark[0] > 32 || bright[0] < 128) Fail(std::string(argv[1]) + ": the ring is not where the ring snapshot has it");
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) Fail(std::string("not an icon size: ") + argv[i]);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "gnarfelwump.png").string();
    const std::vector<uint8_t> rgba = Icon(ring, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) Fail(path + ": " + image.message);
  }
  return 0;
}
