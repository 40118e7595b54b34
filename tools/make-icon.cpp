// SPDX-License-Identifier: GPL-2.0-or-later
// make-icon: the program's icon from the demo's own face picture.
//   make-icon FACE.png OUTDIR SIZE...
// FACE.png is the render's native snapshot of the face scene (320x200). The face is cut out with a
// margin, pixels taken 5:6 as the 4:3 screen shows them so the circles stay round, and written as
// OUTDIR/SIZExSIZE/gnarfelwump.png for every SIZE, as the hicolor icon theme lays them out.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The face's circle spans x 101..221 and y 70..170 of the snapshot; 132x110 pixels around its
// centre are a square on the 4:3 screen.
constexpr int kLeft = 95, kTop = 65, kWidth = 132, kHeight = 110;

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

// Each icon pixel covers a patch of the cut-out. Going down, it takes the patch's mean times the
// square root of its pixel count: a one-pixel line across the patch comes out lit instead of
// fading to grey, a corner it only grazes stays dark. Going up, it takes the pixel under its
// centre, so the pixels stay sharp.
std::vector<uint8_t> Icon(const Picture& face, int size) {
  std::vector<uint8_t> out(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int x0 = x * kWidth / size, x1 = ((x + 1) * kWidth + size - 1) / size;
      int y0 = y * kHeight / size, y1 = ((y + 1) * kHeight + size - 1) / size;
      if (size >= kWidth) x0 = (2 * x + 1) * kWidth / (2 * size), x1 = x0 + 1;
      if (size >= kHeight) y0 = (2 * y + 1) * kHeight / (2 * size), y1 = y0 + 1;
      const int count = (x1 - x0) * (y1 - y0);
      int sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = face.At(kLeft + sx, kTop + sy);
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      uint8_t* o = &out[(size_t(y) * size + x) * 3];
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255.0, sum[c] / std::sqrt(double(count)) + 0.5));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Fail("usage: make-icon FACE.png OUTDIR SIZE...");
  const Picture face = Read(argv[1]);
  if (face.width != 320 || face.height != 200) Fail(std::string(argv[1]) + ": not a 320x200 snapshot");
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) Fail(std::string("not an icon size: ") + argv[i]);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "gnarfelwump.png").string();
    const std::vector<uint8_t> rgb = Icon(face, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) Fail(path + ": " + image.message);
  }
  return 0;
}
