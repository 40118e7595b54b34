// SPDX-License-Identifier: GPL-2.0-or-later
// Scaling frames to the output size: tiny pictures checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/capture/Scaling.h"
#include "screen/Machine.h"

namespace gw {
namespace {

// A source frame drawn as rows of digits (palette entries).
struct TinyFrame {
  std::vector<uint8_t> pixels;
  std::array<Rgb6, 256> palette = DefaultPalette();
  Frame frame;

  TinyFrame(const std::vector<std::string>& rows, int mode = 13, int paletteSize = 256) {
    for (const std::string& row : rows) {
      for (char c : row) pixels.push_back(uint8_t(c - '0'));
    }
    frame.mode = mode;
    frame.width = int(rows[0].size());
    frame.height = int(rows.size());
    frame.pixels = pixels.data();
    frame.palette = &palette;
    frame.paletteSize = paletteSize;
  }
  // A large frame with a pattern that differs in every row and column.
  TinyFrame(int width, int height, int mode) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(uint8_t((x * 7 + y * 13) % 16));
    }
    frame.mode = mode;
    frame.width = width;
    frame.height = height;
    frame.pixels = pixels.data();
    frame.palette = &palette;
    frame.paletteSize = mode == 13 ? 256 : 16;
  }
};

// The red channel of an RGB picture as rows of numbers.
std::vector<std::vector<int>> Reds(const std::vector<uint8_t>& rgb, int width, int height) {
  std::vector<std::vector<int>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[size_t(y)].push_back(rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]);
  }
  return rows;
}

std::vector<std::string> IndexRows(const OwnedFrame& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) row += char('0' + p.pixels[size_t(y) * size_t(p.width) + size_t(x)]);
    rows.push_back(row);
  }
  return rows;
}

TEST(SharpScaler, EnlargesByWholeFactorsThenBlendsOnce) {
  // Entry 15 is white (255), entry 0 black. 2x2 into 4x3: across a whole factor (each column
  // twice); down enlarged to 4 rows and brought to 3, so the middle row blends both halves.
  TinyFrame source({"F0", "0F"});
  for (uint8_t& p : source.pixels) p = p == 'F' - '0' ? 15 : 0;
  SharpScaler scaler(4, 3);
  const std::vector<std::vector<int>> expected = {
      {255, 255, 0, 0},
      {128, 128, 128, 128},
      {0, 0, 255, 255},
  };
  EXPECT_EQ(Reds(scaler.Scale(source.frame), 4, 3), expected);
}

TEST(SharpScaler, SixFortyByFourEightyDoublesExactly) {
  TinyFrame source(640, 480, 12);
  SharpScaler scaler(1280, 960);
  const std::vector<uint8_t>& rgb = scaler.Scale(source.frame);
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const Rgb6 c = source.palette[source.pixels[size_t(y / 2) * 640 + size_t(x / 2)]];
      const uint8_t* out = &rgb[(size_t(y) * 1280 + size_t(x)) * 3];
      ASSERT_EQ(out[1], uint8_t((c.g << 2) | (c.g >> 4))) << x << "," << y;
    }
  }
}

TEST(SharpScaler, ThreeTwentyByTwoHundredKeepsColumnsSharpAndBlendsOnlyNeighbouringRows) {
  TinyFrame source(320, 200, 13);
  SharpScaler scaler(1280, 960);
  const std::vector<uint8_t>& rgb = scaler.Scale(source.frame);
  auto sourceRow = [&](int r) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 1280; ++x) {
      const Rgb6 c = source.palette[source.pixels[size_t(r) * 320 + size_t(x / 4)]];
      for (uint8_t v : {c.r, c.g, c.b}) row.push_back(uint8_t((v << 2) | (v >> 4)));
    }
    return row;
  };
  int exact = 0, blended = 0, lastRow = 0;
  for (int y = 0; y < 960; ++y) {
    const std::vector<uint8_t> out(rgb.data() + size_t(y) * 1280 * 3, rgb.data() + size_t(y + 1) * 1280 * 3);
    // Each output row is a source row repeated four times across, or lies between two
    // neighbouring source rows; rows only move forward.
    bool found = false;
    if (out == sourceRow(lastRow)) {
      found = true, ++exact;
    } else if (lastRow + 1 < 200 && out == sourceRow(lastRow + 1)) {
      found = true, ++exact, ++lastRow;
    } else if (lastRow + 1 < 200) {
      const std::vector<uint8_t> a = sourceRow(lastRow), b = sourceRow(lastRow + 1);
      bool between = true;
      for (size_t i = 0; i < out.size() && between; ++i) between = out[i] >= std::min(a[i], b[i]) && out[i] <= std::max(a[i], b[i]);
      if (between) found = true, ++blended;
    }
    ASSERT_TRUE(found) << "row " << y;
  }
  EXPECT_EQ(lastRow, 199);
  // Most rows are exact copies: one step of linear blending, not a blur.
  EXPECT_GT(exact, 700);
  EXPECT_GT(blended, 0);
}

TEST(SharpScaler, StartupTextModeAndBorderAreBlack) {
  TinyFrame white({"FFFF", "FFFF", "FFFF"});
  for (uint8_t& p : white.pixels) p = 15;
  SharpScaler scaler(8, 4);  // the picture area is 5x4 at x = 1
  const std::vector<std::vector<int>> expected = {
      {0, 255, 255, 255, 255, 255, 0, 0},
      {0, 255, 255, 255, 255, 255, 0, 0},
      {0, 255, 255, 255, 255, 255, 0, 0},
      {0, 255, 255, 255, 255, 255, 0, 0},
  };
  EXPECT_EQ(Reds(scaler.Scale(white.frame), 8, 4), expected);
  TinyFrame startup({"FFFF", "FFFF", "FFFF"}, 3, 16);
  for (uint8_t& p : startup.pixels) p = 15;
  for (uint8_t v : scaler.Scale(startup.frame)) ASSERT_EQ(v, 0);
}

// A frame that differs may scale to the same picture: a palette entry that no pixel shows, or a
// pixel of another entry with the same colour. Only a picture that differs counts as changed.
TEST(SharpScaler, ChangedOnlyWhenTheScaledPictureDiffers) {
  TinyFrame frame({"1212", "3434", "1212"});
  SharpScaler scaler(8, 6);
  scaler.Scale(frame.frame);
  EXPECT_TRUE(scaler.Changed());
  scaler.Scale(frame.frame);
  EXPECT_FALSE(scaler.Changed()) << "the same frame again";
  frame.palette[9] = Rgb6{63, 0, 0};  // shown by no pixel
  scaler.Scale(frame.frame);
  EXPECT_FALSE(scaler.Changed()) << "an unused entry changed";
  frame.palette[9] = frame.palette[4];
  frame.pixels[5] = 9;  // another entry, the same colour
  scaler.Scale(frame.frame);
  EXPECT_FALSE(scaler.Changed()) << "an entry of the same colour";
  frame.pixels[11] = 9;
  scaler.Scale(frame.frame);
  EXPECT_TRUE(scaler.Changed()) << "a pixel of another colour";
  TinyFrame startup({"1212", "3434", "1212"}, kStartupTextMode, 16);
  scaler.Scale(startup.frame);
  EXPECT_TRUE(scaler.Changed()) << "blacked";
  scaler.Scale(startup.frame);
  EXPECT_FALSE(scaler.Changed()) << "still black";
  scaler.Scale(frame.frame);
  EXPECT_TRUE(scaler.Changed()) << "the picture again, after black";
  // The start-up text mode's black, then a graphics mode whose pixels are all black: the same.
  TinyFrame black({"0000", "0000", "0000"});
  scaler.Scale(startup.frame);
  scaler.Scale(black.frame);
  EXPECT_FALSE(scaler.Changed()) << "black in another mode";
}

// ScaleInto gives Scale's picture into any buffer, whatever it held: a sequence of changes,
// the start-up text mode in between, at a size with black bars on both axes, into a buffer
// that starts too small and full of another picture.
TEST(SharpScaler, ScaleIntoGivesScalesPictureIntoAnyBuffer) {
  for (const auto& [width, height] : {std::pair{8, 6}, {12, 6}, {8, 10}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TinyFrame frame({"1212", "3434", "1212"});
    TinyFrame startup({"1212", "3434", "1212"}, kStartupTextMode, 16);
    SharpScaler reference(width, height), into(width, height);
    std::vector<uint8_t> rgb(7, 0xAB);
    const auto expectSame = [&](const Frame& f, const char* step) {
      const std::vector<uint8_t> expected = reference.Scale(f);
      into.ScaleInto(f, rgb);
      EXPECT_EQ(rgb, expected) << step;
      std::fill(rgb.begin(), rgb.end(), uint8_t(0xAB));  // another picture in the buffer
    };
    expectSame(frame.frame, "first");
    frame.pixels[5] = 2;
    expectSame(frame.frame, "a pixel");
    frame.palette[3] = Rgb6{63, 0, 0};
    expectSame(frame.frame, "an entry");
    expectSame(startup.frame, "the text mode");
    expectSame(frame.frame, "after the text mode");
  }
}

TEST(NearestScaler, RepeatsPixelsAndKeepsTheirEntries) {
  TinyFrame source({"12", "34"});
  NearestScaler scaler(4, 3);
  const OwnedFrame& p = scaler.Scale(source.frame);
  EXPECT_EQ(IndexRows(p), (std::vector<std::string>{"1122", "3344", "3344"}));
  EXPECT_EQ(p.paletteSize, 256);
  EXPECT_EQ(p.palette, DefaultPalette());
}

TEST(NearestScaler, ThreeTwentyByTwoHundredRowsRepeatTwiceOrThrice) {
  TinyFrame source(320, 200, 7);
  NearestScaler scaler(640, 480);
  const OwnedFrame& p = scaler.Scale(source.frame);
  std::vector<int> repeats(200, 0);
  int row = 0;
  for (int y = 0; y < 480; ++y) {
    // Find the source row this output row copies: the same or the next as the one before.
    auto copies = [&](int r) {
      for (int x = 0; x < 640; ++x) {
        if (p.pixels[size_t(y) * 640 + size_t(x)] != source.pixels[size_t(r) * 320 + size_t(x / 2)]) return false;
      }
      return true;
    };
    if (!copies(row)) ++row;
    ASSERT_LT(row, 200);
    ASSERT_TRUE(copies(row)) << "row " << y;
    ++repeats[size_t(row)];
  }
  for (int r = 0; r < 200; ++r) EXPECT_TRUE(repeats[size_t(r)] == 2 || repeats[size_t(r)] == 3) << r;
}

TEST(NearestScaler, BorderUsesABlackEntryOrAddsOne) {
  TinyFrame source({"12", "34"}, 7, 16);
  NearestScaler scaler(4, 2);  // the picture area is 2x2 at x = 1
  EXPECT_EQ(IndexRows(scaler.Scale(source.frame)), (std::vector<std::string>{"0120", "0340"}));

  source.palette[0] = {10, 0, 0};  // no black entry: one is added after the sixteen
  const OwnedFrame& added = scaler.Scale(source.frame);
  EXPECT_EQ(added.paletteSize, 17);
  EXPECT_EQ(added.palette[16], Rgb6{});
  EXPECT_EQ(IndexRows(added)[0], std::string("\x40") + "12" + "\x40");

  TinyFrame full({"12", "34"}, 13, 256);
  for (int i = 0; i < 256; ++i) full.palette[size_t(i)] = {uint8_t(1 + i % 60), 5, 5};
  full.palette[77] = {1, 1, 1};  // all 256 taken: the darkest
  NearestScaler fullScaler(4, 2);
  const OwnedFrame& darkest = fullScaler.Scale(full.frame);
  EXPECT_EQ(darkest.paletteSize, 256);
  EXPECT_EQ(darkest.pixels[0], 77);
}

TEST(NearestScaler, StartupTextModeIsBlack) {
  TinyFrame startup({"99", "99"}, 3, 16);
  NearestScaler scaler(4, 3);
  const OwnedFrame& p = scaler.Scale(startup.frame);
  for (uint8_t v : p.pixels) ASSERT_EQ(p.palette[v], Rgb6{});
}

}  // namespace
}  // namespace gw
