// SPDX-License-Identifier: GPL-2.0-or-later
// The player's screenshots: two PNG files a press, never overwriting one that is there.
//   gnarfelwump-YYYYMMDD-HHMMSS-NN.png         the 4:3 picture as the window shows it
//   gnarfelwump-YYYYMMDD-HHMMSS-NN-native.png  the screen's own pixels, indexed, with the
//                                              pixel aspect that shows them at 4:3
// NN counts the presses within that second, from 01.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/Display.h"

namespace gw {

// Where screenshots go without --screenshot-dir: the XDG pictures folder ($XDG_PICTURES_DIR,
// else the one named in user-dirs.dirs), else ~/Pictures, else the current folder.
std::filesystem::path DefaultScreenshotFolder();

struct ScreenshotFiles {
  std::filesystem::path shown, native;
};

// Writes both files into `folder`, named for the local time `when`. Throws std::runtime_error
// with the reason; nothing is left behind then.
ScreenshotFiles WriteScreenshot(const std::filesystem::path& folder, std::time_t when, const Frame& native,
                                int shownWidth, int shownHeight, const uint32_t* shownArgb);

}  // namespace gw
