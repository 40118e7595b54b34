// SPDX-License-Identifier: GPL-2.0-or-later
#include "apps/render/RenderTestSupport.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "frontends/capture/Render.h"

namespace fs = std::filesystem;

namespace gw::test {

// Gives tests a disposable directory, starts the renderer, and turns what it wrote back into
// values they can compare. ShortRun and ShortRunFigures describe one and the same run, as
// arguments for a child process and as a request rendered in this process, so a change to either
// must be made in both. SnapshotFrame builds on ReadPng and presents the decoded image as a Frame.
// mkdtemp replaces the X's in place, so the string then holds the real path.
ScratchDir::ScratchDir() {
  std::string name = (fs::temp_directory_path() / "gnarf-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Tests may leave folders read-only.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
    // Entries can be removed only from a folder that is writable; the owner's bits are added and
    // the others kept.
    if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::Listing() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
    names.push_back(fs::relative(entry.path(), path_).string());
  }
  // Directory order is unspecified; sorting lets callers compare two listings directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> RenderArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{GNARF_RENDER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

ProcessResult RunRender(const std::vector<std::string>& args, const SpawnOptions& options) {
  return RunProcess(RenderArgv(args), options);
}

std::vector<std::string> ShortRun(std::vector<std::string> more) {
  std::vector<std::string> args{"--clock", "12:00:00", "--key", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

RunFigures ShortRunFigures(int fps) {
  RenderRequest r;
  // An hour has 360,000 hundredths, so this is 4,320,000, the same noon as in ShortRun; the key
  // below is its 1 second in nanoseconds.
  r.clockHundredths = 12 * 360'000;
  r.keysNs = {1'000'000'000};
  r.fps = fps;
  const RenderResult result = Render(r);
  return {result.endNs, result.frames};
}

// A name that occurs twice keeps its last end. Rounding keeps a product just under a whole
// nanosecond from being cut down.
std::map<std::string, int64_t> SceneEnds(const std::string& timeline) {
  std::map<std::string, int64_t> ends;
  std::istringstream in(timeline);
  std::string name, start, end;
  while (in >> name >> start >> end) ends[name] = std::llround(std::stod(end) * 1e9);
  return ends;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

PngImage ReadPng(const fs::path& path) {
  PngImage image;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; a later libpng error jumps back here with another value, and
  // everything is released before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("bad PNG " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.width = int(png_get_image_width(png, info));
  image.height = int(png_get_image_height(png, info));
  image.colourType = png_get_color_type(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int i = 0; i < entries; ++i) image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  }
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
    image.hasPhys = true;
    image.physX = x;
    image.physY = y;
    image.physUnit = unit;
  }
  const size_t rowBytes = png_get_rowbytes(png, info);
  image.pixels.resize(rowBytes * size_t(image.height));
  std::vector<png_bytep> rows(size_t(image.height));
  // The rows point into one contiguous buffer, which must have its final size by now.
  for (int r = 0; r < image.height; ++r) rows[size_t(r)] = &image.pixels[size_t(r) * rowBytes];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

SnapshotFrame::SnapshotFrame(const std::filesystem::path& png) : image_(ReadPng(png)) {
  for (size_t i = 0; i < image_.palette.size(); ++i) {
    // Dropping two bits takes 8-bit values to 6 bits: 255 becomes 63.
    palette_[i] = {uint8_t(image_.palette[i][0] >> 2), uint8_t(image_.palette[i][1] >> 2), uint8_t(image_.palette[i][2] >> 2)};
  }
  // The mode is inferred from the palette alone: 256 entries mean 13, any other count 7.
  frame_.mode = image_.palette.size() == 256 ? 13 : 7;
  frame_.width = image_.width;
  frame_.height = image_.height;
  // The frame points into this object's own members, so it is valid only as long as the object
  // lives.
  frame_.pixels = image_.pixels.data();
  frame_.palette = &palette_;
  frame_.paletteSize = int(image_.palette.size());
}

}  // namespace gw::test
