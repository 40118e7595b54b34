// SPDX-License-Identifier: GPL-2.0-or-later
// Running gnarfelwump-render (and ffmpeg's tools) from tests, and reading what they wrote.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "support/ChildProcess.h"

namespace gw::test {

// A fresh empty directory for one test, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Every file and folder below, hidden ones included, as sorted relative paths.
  std::vector<std::string> Listing() const;

 private:
  std::filesystem::path path_;
};

// gnarfelwump-render with these arguments.
ProcessResult RunRender(const std::vector<std::string>& args, const SpawnOptions& options = {});
std::vector<std::string> RenderArgv(const std::vector<std::string>& args);

// The arguments of a short run: the clock at noon and a key early on, which ends the program
// after the ring effect's first pass.
std::vector<std::string> ShortRun(std::vector<std::string> more = {});
// The same run in this process (nothing written): its virtual length and frame count.
struct RunFigures {
  int64_t endNs = 0;
  int64_t frames = 0;
};
RunFigures ShortRunFigures(int fps);
// Scene name -> virtual end in nanoseconds, from --timeline's output.
std::map<std::string, int64_t> SceneEnds(const std::string& timeline);

std::string ReadBytes(const std::filesystem::path& path);

struct PngImage {
  int width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> pixels;  // one byte per pixel (indexed images) or three (RGB)
  bool hasPhys = false;
  uint32_t physX = 0, physY = 0;
  int physUnit = -1;
};
PngImage ReadPng(const std::filesystem::path& path);

// A snapshot PNG read back as the frame it was written from (its palette back at 6 bits).
class SnapshotFrame {
 public:
  explicit SnapshotFrame(const std::filesystem::path& png);
  SnapshotFrame(const SnapshotFrame&) = delete;
  SnapshotFrame& operator=(const SnapshotFrame&) = delete;
  const Frame& Get() const { return frame_; }

 private:
  PngImage image_;
  std::array<Rgb6, 256> palette_{};
  Frame frame_;
};

}  // namespace gw::test
