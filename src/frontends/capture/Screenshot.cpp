// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "frontends/capture/PngWriter.h"

namespace gw {

namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  // The overload with an error code makes an unreadable or missing path count as no folder instead
  // of throwing.
  std::error_code error;
  return !path.empty() && path.is_absolute() && fs::is_directory(path, error);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, as xdg-user-dirs writes it.
fs::path FromUserDirs(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated like an unset one.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    // The key itself ends in a quote, so the length test is what rejects a line holding nothing
    // but the key, for which the length computed below would wrap around.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With home "/home/user", "$HOME/Pictures" becomes "/home/user" + "/Pictures". Only a leading
    // $HOME is expanded.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  // Also reached when the file can't be opened, since the first getline then fails; IsFolder turns
  // the empty path down.
  return {};
}

// Creates `path` only if nothing is there; false when something is.
bool Claim(const fs::path& path) {
  // O_EXCL makes the test and the creation one step, so two processes can't both claim a name. The
  // empty file then holds the name until the picture is written.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  close(fd);
  return true;
}

}  // namespace

fs::path DefaultScreenshotFolder() {
  const std::string home = Env("HOME");
  // An unset variable gives an empty path, which fails IsFolder, so the search simply moves on. No
  // folder is created here.
  if (fs::path xdg = Env("XDG_PICTURES_DIR"); IsFolder(xdg)) return xdg;
  if (!home.empty()) {
    if (fs::path named = FromUserDirs(home); IsFolder(named)) return named;
    if (fs::path pictures = fs::path(home) / "Pictures"; IsFolder(pictures)) return pictures;
  }
  return ".";
}

ScreenshotFiles WriteScreenshot(const fs::path& folder, std::time_t when, const Frame& native, int shownWidth,
                                int shownHeight, const uint32_t* shownArgb) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  ScreenshotFiles files;
  // One number has to be free for both files. If only the native name of 01 is taken, the shown
  // file just claimed is removed and 02 is tried.
  for (int n = 1;; ++n) {
    if (n > 99) throw std::runtime_error("cannot write a screenshot: 99 were taken in this second already");
    char name[64];
    std::snprintf(name, sizeof name, "gnarfelwump-%s-%02d", stamp, n);
    files.shown = folder / (std::string(name) + ".png");
    files.native = folder / (std::string(name) + "-native.png");
    if (!Claim(files.shown)) continue;
    try {
      if (!Claim(files.native)) {
        fs::remove(files.shown);
        continue;
      }
    } catch (...) {
      fs::remove(files.shown);
      throw;
    }
    break;
  }
  // Both names now belong to this call, so any failure from here on, even in allocating the
  // buffer, removes both files.
  try {
    std::vector<uint8_t> rgb(size_t(shownWidth) * size_t(shownHeight) * 3);
    for (size_t i = 0; i < size_t(shownWidth) * size_t(shownHeight); ++i) {
      // The top byte is dropped: 0xFFFF8000 becomes the bytes FF, 80, 00.
      rgb[3 * i] = uint8_t(shownArgb[i] >> 16);
      rgb[3 * i + 1] = uint8_t(shownArgb[i] >> 8);
      rgb[3 * i + 2] = uint8_t(shownArgb[i]);
    }
    WriteRgbPng(files.shown.string(), shownWidth, shownHeight, rgb.data(), {PixelAspect::Square});
    WriteIndexedPng(files.native.string(), native, {PixelAspect::Native});
  } catch (...) {
    // Errors in removing the files are ignored so that the caller gets the exception that stopped
    // the writing.
    std::error_code ignored;
    fs::remove(files.shown, ignored);
    fs::remove(files.native, ignored);
    throw;
  }
  return files;
}

}  // namespace gw
