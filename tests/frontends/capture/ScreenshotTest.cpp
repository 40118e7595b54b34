// SPDX-License-Identifier: GPL-2.0-or-later
// Screenshots: two files a press, named for the second, never over a file that is there.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/Screenshot.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ReadPng;
using test::ScratchDir;

// Writes screenshots into a scratch folder and reads the PNG files back to check names, sizes,
// colours and pixel shape, then checks what a failure leaves behind and how the default folder is
// chosen. TinyPicture holds both inputs: a 320x200 indexed frame for the native file and 4x3
// 32-bit colours for the shown one. Its frame points into its own members, so it must stay where
// it was built.
struct TinyPicture {
  std::array<Rgb6, 256> palette{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 200, 1);
  Frame frame;
  std::vector<uint32_t> shown = std::vector<uint32_t>(4 * 3, 0xFF102030u);
  TinyPicture() {
    palette[1] = {63, 0, 21};
    frame = {0, 13, 320, 200, pixels.data(), &palette, 256};
  }
};

// 2026-12-24 13:05:01 local time.
std::time_t When() {
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 13;
  t.tm_min = 5;
  t.tm_sec = 1;
  // A negative value lets mktime work out daylight saving time itself, so the hour stays 13 in the
  // local zone.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(Screenshot, TwoFilesAPressNumberedWithinTheSecondAndNothingOverwritten) {
  ScratchDir dir;
  const TinyPicture p;
  // Someone's file already has the first name: it is left alone.
  std::ofstream(dir / "gnarfelwump-20261224-130501-01.png") << "mine";
  const ScreenshotFiles first = WriteScreenshot(dir.Path(), When(), p.frame, 4, 3, p.shown.data());
  const ScreenshotFiles second = WriteScreenshot(dir.Path(), When(), p.frame, 4, 3, p.shown.data());
  EXPECT_EQ(first.shown, dir / "gnarfelwump-20261224-130501-02.png");
  EXPECT_EQ(first.native, dir / "gnarfelwump-20261224-130501-02-native.png");
  EXPECT_EQ(second.shown, dir / "gnarfelwump-20261224-130501-03.png");
  EXPECT_EQ(test::ReadBytes(dir / "gnarfelwump-20261224-130501-01.png"), "mine");

  const test::PngImage shown = ReadPng(first.shown), native = ReadPng(first.native);
  EXPECT_EQ(shown.width, 4);
  EXPECT_EQ(shown.height, 3);
  EXPECT_EQ(shown.colourType, 2);  // RGB
  // 0xFF102030 gives red 0x10, green 0x20 and blue 0x30; the top byte has no place in an RGB file.
  EXPECT_EQ((std::vector<uint8_t>(shown.pixels.begin(), shown.pixels.begin() + 3)), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(native.width, 320);
  EXPECT_EQ(native.colourType, 3);  // indexed
  // Six-bit 63 widens to 252 + 3 = 255, and 21 to 84 + 1 = 85.
  EXPECT_EQ(native.palette[1], (std::array<uint8_t, 3>{255, 0, 85}));
  EXPECT_TRUE(native.hasPhys && native.physX == 6 && native.physY == 5);  // 320x200 shown at 4:3
}

TEST(Screenshot, AFailureIsAnErrorAndLeavesNothingBehind) {
  ScratchDir dir;
  TinyPicture p;
  // A folder that is no folder.
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(WriteScreenshot(dir / "file", When(), p.frame, 4, 3, p.shown.data()), std::runtime_error);
  // A picture libpng refuses once both names are taken: both go again.
  p.frame.width = 0;
  EXPECT_THROW(WriteScreenshot(dir.Path(), When(), p.frame, 4, 3, p.shown.data()), std::runtime_error);
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"file"});
}

TEST(Screenshot, TheDefaultFolderIsTheXdgPicturesFolderThenPicturesThenHere) {
  ScratchDir dir;
  const std::string home = (dir / "home").string();
  fs::create_directories(dir / "home" / ".config");
  const char* oldHome = std::getenv("HOME");
  // A copy, because setenv may invalidate the pointer that getenv returned.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  // No source exists yet, so the current folder is left. Each step below adds one that outranks
  // those before it: Pictures, the entry in user-dirs.dirs, then the environment variable.
  EXPECT_EQ(DefaultScreenshotFolder(), ".");
  fs::create_directory(dir / "home" / "Pictures");
  EXPECT_EQ(DefaultScreenshotFolder(), dir / "home" / "Pictures");
  fs::create_directory(dir / "home" / "Bilder");
  std::ofstream(dir / "home" / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                              << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(DefaultScreenshotFolder(), dir / "home" / "Bilder");
  setenv("XDG_PICTURES_DIR", (dir / "home").c_str(), 1);
  EXPECT_EQ(DefaultScreenshotFolder(), dir / "home");
  unsetenv("XDG_PICTURES_DIR");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace gw
