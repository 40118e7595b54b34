// SPDX-License-Identifier: GPL-2.0-or-later
// make-icon: the program's icon, the face of the face scene in the demo's yellow on black.
//   make-icon OUTDIR SIZE...
// Writes OUTDIR/SIZExSIZE/gnarfelwump.png for every SIZE and OUTDIR/scalable/gnarfelwump.svg, as
// the hicolor icon theme lays them out. Both are drawn from the one list of shapes below: the
// face's outline, its two eyes (the right one smaller and lower, as the scene draws them), the
// snout with its nostrils and the two dashed lines of the mouth, placed as in the scene's picture.
// Small sizes get strokes of at least 1.5 pixels, so that the face still reads at 16 pixels.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The design is on a 256-unit square; the face is the unit circle at its middle, 104 units across.
constexpr double kDesign = 256, kMiddle = 128, kFace = 104;
constexpr double kCorner = 44;                // the rounding of the black square's corners
constexpr double kOutline = 12, kDetail = 8;  // the widths of the face's outline and of the rest
constexpr double kMinStrokePixels = 1.25;     // at the smallest sizes
constexpr int kFullDetail = 32;               // smaller icons leave out the finest parts
constexpr const char* kYellow = "#ffff55";    // colour 14 of the demo's palette
constexpr uint8_t kYellowRgb[3] = {0xFF, 0xFF, 0x55};
constexpr int kSubsamples = 16;  // per icon pixel, each way

// A shape in the face's own units (the face is the unit circle): an ellipse drawn as a line or
// filled, or a dash (a line with round ends) from (x, y) to (x2, y). Each is drawn from the
// size `from` up to the size `to`.
struct Shape {
  enum Kind { kRing, kDot, kDash } kind;
  double x, y, rx, ry;  // a dash: rx is its other end, x2
  double stroke = kDetail;
  int from = 1, to = 1024;
};

constexpr double kEyeY = -0.64, kMouthY = 0.42;
constexpr Shape kShapes[] = {
    {Shape::kRing, 0, 0, 1, 1, kOutline},  // the face
    // The eyes, the right one smaller and lower: rings round a pupil, dots in small icons.
    {Shape::kRing, -0.25, kEyeY, 0.19, 0.19, kDetail, kFullDetail},
    {Shape::kDot, -0.25, kEyeY, 0.045, 0.045, kDetail, kFullDetail},
    {Shape::kRing, 0.45, kEyeY + 0.04, 0.15, 0.15, kDetail, kFullDetail},
    {Shape::kDot, 0.45, kEyeY + 0.04, 0.035, 0.035, kDetail, kFullDetail},
    {Shape::kDot, -0.25, kEyeY + 0.04, 0.1, 0.1, kDetail, 1, kFullDetail - 1},
    {Shape::kDot, 0.45, kEyeY + 0.08, 0.08, 0.08, kDetail, 1, kFullDetail - 1},
    // The snout and its nostrils.
    {Shape::kRing, 0.12, -0.04, 0.38, 0.32},
    {Shape::kDot, -0.04, -0.06, 0.07, 0.045, kDetail, kFullDetail},
    {Shape::kDot, 0.28, -0.07, 0.07, 0.045, kDetail, kFullDetail},
    // The mouth: two lines of four dashes, one line in small icons.
    {Shape::kDash, -0.38, kMouthY, -0.28, 0, kDetail, kFullDetail},
    {Shape::kDash, -0.19, kMouthY, -0.09, 0, kDetail, kFullDetail},
    {Shape::kDash, 0.00, kMouthY, 0.10, 0, kDetail, kFullDetail},
    {Shape::kDash, 0.19, kMouthY, 0.29, 0, kDetail, kFullDetail},
    {Shape::kDash, -0.38, kMouthY + 0.2, -0.28, 0, kDetail, kFullDetail},
    {Shape::kDash, -0.19, kMouthY + 0.2, -0.09, 0, kDetail, kFullDetail},
    {Shape::kDash, 0.00, kMouthY + 0.2, 0.10, 0, kDetail, kFullDetail},
    {Shape::kDash, 0.19, kMouthY + 0.2, 0.29, 0, kDetail, kFullDetail},
    {Shape::kDash, -0.36, kMouthY + 0.1, 0.27, 0, kDetail, 1, kFullDetail - 1},
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "make-icon: %s\n", message.c_str());
  std::exit(1);
}

// Whether the design point (x, y) is inside the black square with its rounded corners.
bool InSquare(double x, double y) {
  const double cx = std::clamp(x, kCorner, kDesign - kCorner), cy = std::clamp(y, kCorner, kDesign - kCorner);
  return x >= 0 && y >= 0 && x <= kDesign && y <= kDesign && std::hypot(x - cx, y - cy) <= kCorner;
}

// Whether the design point (x, y) is on the face's yellow in an icon of `size` pixels.
bool OnFace(double x, double y, int size) {
  const double u = (x - kMiddle) / kFace, v = (y - kMiddle) / kFace;
  for (const Shape& s : kShapes) {
    if (size < s.from || size > s.to) continue;
    const double half = std::max(s.stroke, kMinStrokePixels * kDesign / size) / 2 / kFace;
    switch (s.kind) {
      case Shape::kRing: {
        // The distance to the ellipse, near enough for these nearly round ones.
        const double r = std::hypot((u - s.x) / s.rx, (v - s.y) / s.ry);
        if (std::abs(r - 1) * std::min(s.rx, s.ry) <= half) return true;
        break;
      }
      case Shape::kDot:
        if (std::hypot((u - s.x) / (s.rx + half), (v - s.y) / (s.ry + half)) <= 1) return true;
        break;
      case Shape::kDash:
        if (std::hypot(u - std::clamp(u, s.x, s.rx), v - s.y) <= half) return true;
        break;
    }
  }
  return false;
}

// Each pixel is sampled on a fine grid: as opaque as its share inside the square, as yellow as the
// share of that on the face.
std::vector<uint8_t> Icon(int size) {
  std::vector<uint8_t> out(size_t(size) * size * 4);
  constexpr int kSamples = kSubsamples * kSubsamples;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int inside = 0, yellow = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const double dx = (x + (sx + 0.5) / kSubsamples) * kDesign / size;
          const double dy = (y + (sy + 0.5) / kSubsamples) * kDesign / size;
          if (!InSquare(dx, dy)) continue;
          ++inside;
          if (OnFace(dx, dy, size)) ++yellow;
        }
      }
      uint8_t* o = &out[(size_t(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) o[c] = inside ? uint8_t((kYellowRgb[c] * yellow + inside / 2) / inside) : 0;
      o[3] = uint8_t((inside * 255 + kSamples / 2) / kSamples);
    }
  }
  return out;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Svg() {
  auto at = [](double unit) { return Number(kMiddle + unit * kFace); };
  auto length = [](double unit) { return Number(unit * kFace); };
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  svg += "  <rect width=\"256\" height=\"256\" rx=\"" + Number(kCorner) + "\" fill=\"#000000\"/>\n";
  svg += "  <g fill=\"none\" stroke=\"" + std::string(kYellow) + "\" stroke-linecap=\"round\">\n";
  for (const Shape& s : kShapes) {
    if (s.to < int(kDesign)) continue;  // the scalable icon is the whole design
    const std::string width = " stroke-width=\"" + Number(s.stroke) + "\"";
    switch (s.kind) {
      case Shape::kRing:
        svg += "    <ellipse cx=\"" + at(s.x) + "\" cy=\"" + at(s.y) + "\" rx=\"" + length(s.rx) + "\" ry=\"" +
               length(s.ry) + "\"" + width + "/>\n";
        break;
      case Shape::kDot:
        svg += "    <ellipse cx=\"" + at(s.x) + "\" cy=\"" + at(s.y) + "\" rx=\"" + length(s.rx) + "\" ry=\"" +
               length(s.ry) + "\" fill=\"" + kYellow + "\"" + width + "/>\n";
        break;
      case Shape::kDash:
        svg += "    <line x1=\"" + at(s.x) + "\" y1=\"" + at(s.y) + "\" x2=\"" + at(s.rx) + "\" y2=\"" + at(s.y) +
               "\"" + width + "/>\n";
        break;
    }
  }
  svg += "  </g>\n</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: make-icon OUTDIR SIZE...");
  const std::filesystem::path outdir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) Fail(std::string("not an icon size: ") + argv[i]);
    const std::filesystem::path dir = outdir / (std::to_string(size) + "x" + std::to_string(size));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "gnarfelwump.png").string();
    const std::vector<uint8_t> rgba = Icon(size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) Fail(path + ": " + image.message);
  }
  std::filesystem::create_directories(outdir / "scalable");
  const std::filesystem::path svg = outdir / "scalable" / "gnarfelwump.svg";
  std::ofstream file(svg, std::ios::binary);
  file << Svg();
  file.close();
  if (!file) Fail(svg.string() + ": cannot be written");
  return 0;
}
