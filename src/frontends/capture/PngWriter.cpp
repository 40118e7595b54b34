// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "frontends/presentation/Colours.h"

namespace gw {

namespace {

// Encodes pictures as PNG through libpng, or puts the bytes of a finished PNG into another file.
// The indexed and RGB entry points both come down to WriteFile, which opens the file, lays out row
// pointers and calls WritePng; libpng then hands its output back piece by piece to WriteBoth. A
// libpng error leaves its text in a string owned by WriteFile and jumps back into WritePng, and it
// becomes an exception once libpng's structures are freed.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The error pointer is the std::string WriteFile gave to png_create_write_struct. Its frame
// outlives the jump, so the text is still there afterwards. libpng requires that this handler not
// return.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* what = static_cast<std::string*>(png_get_error_ptr(png));
  *what = message;
  png_longjmp(png, 1);
}

// Without a handler, libpng would print its warnings on standard error.
void PngWarning(png_structp, png_const_charp) {}

// Where the bytes go: the file, and a copy when one is asked for.
struct Sink {
  FILE* file;
  std::vector<uint8_t>* copy;
};

// Ours rather than libpng's own, which says only "Write Error" (a full disk says why).
void WriteBoth(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, size, sink->file) != size) png_error(png, std::strerror(errno));
  if (sink->copy == nullptr) return;
  try {
    // Appends, since libpng delivers the file in many pieces; WriteFile empties the vector
    // beforehand.
    sink->copy->insert(sink->copy->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushFile(png_structp png) { std::fflush(static_cast<Sink*>(png_get_io_ptr(png))->file); }

// The libpng calls, kept apart: libpng reports errors by longjmp, which must not cross any
// C++ object with a destructor.
// `palette` null: RGB rows.
bool WritePng(png_structp png, png_infop info, Sink* sink, int width, int height, const png_color* palette,
              int paletteSize, png_bytepp rows, PixelAspect aspect) {
  // Returns 0 when first set and nonzero when PngError jumps back here. Nothing above the jump may
  // need a destructor.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteBoth, FlushFile);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, paletteSize);
  if (aspect != PixelAspect::None) {
    // 320x200 and 640x400 shown at 4:3 have pixels 5 wide to 6 high (6 pixels a unit across,
    // 5 down); 640x480 has square pixels.
    const bool narrow = aspect == PixelAspect::Native && width * 5 == height * 8;
    // 320x200 gives 1600 on both sides of the test, so 6 by 5; 640x480 gives 3200 against 3840, so
    // 1 by 1. With the unit unknown, the pair is a ratio and not a physical size.
    png_set_pHYs(png, info, narrow ? 6 : 1, narrow ? 5 : 1, PNG_RESOLUTION_UNKNOWN);
  }
  // Indexed pictures and sharply scaled ones (runs of equal pixels) compress well unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

void WriteFile(const std::string& path, int width, int height, const uint8_t* pixels, const std::vector<png_color>* palette,
               PngOptions options) {
  FILE* raw = std::fopen(path.c_str(), "wbe");
  if (raw == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> file(raw);

  // An indexed row 320 wide takes 320 bytes, an RGB one 960, with no padding between rows.
  const size_t stride = size_t(width) * (palette ? 1 : 3);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(pixels + size_t(y) * stride);
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A caller may reuse its buffer, which must not keep an earlier file's bytes.
  if (options.bytes) options.bytes->clear();
  Sink sink{file.get(), options.bytes};
  const bool written = png && info &&
                       WritePng(png, info, &sink, width, height, palette ? palette->data() : nullptr,
                                palette ? int(palette->size()) : 0, rows.data(), options.pixelAspect);
  // Runs on success and failure alike, before the throw below.
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("cannot write " + path + ": " + (error.empty() ? "out of memory" : error));
  // Buffered bytes may meet a full disk only now.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  // Released first so the deleter cannot close it a second time; the close itself can still report
  // a failed write.
  if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

// The pixels go out unchanged as indices, so the palette must keep the frame's order while its
// colours are widened to eight bits.
void WriteIndexedPng(const std::string& path, const Frame& frame, PngOptions options) {
  std::vector<png_color> palette(size_t(frame.paletteSize));
  for (size_t i = 0; i < palette.size(); ++i) {
    const Rgb6 c = (*frame.palette)[i];
    palette[i] = {Expand6(c.r), Expand6(c.g), Expand6(c.b)};
  }
  WriteFile(path, frame.width, frame.height, frame.pixels, &palette, options);
}

void WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, PngOptions options) {
  WriteFile(path, width, height, rgb, nullptr, options);
}

// Skips the compression, which makes a repeated frame cheap.
void WritePngBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* raw = std::fopen(path.c_str(), "wbe");
  if (raw == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> file(raw);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  if (std::fclose(file.release()) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace gw
