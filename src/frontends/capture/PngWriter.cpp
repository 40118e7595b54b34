#include "frontends/capture/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gw {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* what = static_cast<std::string*>(png_get_error_ptr(png));
  *what = message;
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The libpng calls, kept apart: libpng reports errors by longjmp, which must not cross any
// C++ object with a destructor.
bool WritePng(png_structp png, png_infop info, FILE* file, const Frame& frame, const png_color* palette,
              png_bytepp rows, PixelAspect aspect) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, frame.paletteSize);
  if (aspect != PixelAspect::None) {
    // 320x200 and 640x400 shown at 4:3 have pixels 5 wide to 6 high (6 pixels a unit across,
    // 5 down); 640x480 has square pixels.
    const bool narrow = aspect == PixelAspect::Native && frame.width * 5 == frame.height * 8;
    png_set_pHYs(png, info, narrow ? 6 : 1, narrow ? 5 : 1, PNG_RESOLUTION_UNKNOWN);
  }
  // Indexed pictures compress best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

void WriteIndexedPng(const std::string& path, const Frame& frame, PngOptions options) {
  FILE* raw = std::fopen(path.c_str(), "wbe");
  if (raw == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> file(raw);

  std::vector<png_color> palette(size_t(frame.paletteSize));
  for (size_t i = 0; i < palette.size(); ++i) {
    const Rgb6 c = (*frame.palette)[i];
    palette[i] = {Expand6(c.r), Expand6(c.g), Expand6(c.b)};
  }
  std::vector<png_bytep> rows(size_t(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[size_t(y)] = const_cast<png_bytep>(frame.pixels + size_t(y) * size_t(frame.width));
  }
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = png && info && WritePng(png, info, file.get(), frame, palette.data(), rows.data(), options.pixelAspect);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("cannot write " + path + ": " + (error.empty() ? "out of memory" : error));
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace gw
