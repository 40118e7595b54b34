// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump-render writing video, read back with ffprobe and decoded with ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/PngWriter.h"
#include "frontends/capture/Scaling.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Probe(const fs::path& file) {
  const ProcessResult r = RunProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                      "stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_frames,pix_fmt",
                                      "-of", "default=noprint_wrappers=1", "file:" + file.string()});
  std::map<std::string, std::string> fields;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// Every decoded frame as RGB, or frame `n` alone; with `fps`, frames at that constant rate
// (each stored frame repeated until the next one's moment).
std::string Decoded(const fs::path& file, std::optional<int64_t> n = std::nullopt, int fps = 0) {
  std::vector<std::string> args{"ffmpeg", "-v", "error", "-i", "file:" + file.string()};
  std::string filters = fps > 0 ? "fps=" + std::to_string(fps) : "";
  if (n) filters += (filters.empty() ? "" : ",") + std::string("select=eq(n\\,") + std::to_string(*n) + ")";
  if (!filters.empty()) args.insert(args.end(), {"-vf", filters});
  if (n) args.insert(args.end(), {"-frames:v", "1"});
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  return RunProcess(args).out;
}

// The MD5 of each frame, decoded to RGB: of a video at a constant rate, or of PNG frames.
std::vector<std::string> FrameHashes(const std::vector<std::string>& input, int fps) {
  std::vector<std::string> args{"ffmpeg", "-v", "error"};
  args.insert(args.end(), input.begin(), input.end());
  args.insert(args.end(), {"-vf", "fps=" + std::to_string(fps), "-pix_fmt", "rgb24", "-f", "framemd5", "-"});
  std::vector<std::string> hashes;
  std::istringstream out(RunProcess(args).out);
  std::string line;
  while (std::getline(out, line)) {
    if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// A snapshot scaled the video's way, as RGB bytes.
std::string SharpSnapshot(const fs::path& png, int width, int height) {
  const SnapshotFrame snapshot(png);
  SharpScaler scaler(width, height);
  const std::vector<uint8_t>& rgb = scaler.Scale(snapshot.Get());
  return std::string(rgb.begin(), rgb.end());
}

void ExpectOnlyOutputs(const ScratchDir& dir, const std::vector<std::string>& outputs) {
  for (const std::string& name : dir.Listing()) {
    EXPECT_TRUE(std::find(outputs.begin(), outputs.end(), name) != outputs.end() || name.rfind("S", 0) == 0) << name;
  }
}

// Frame count = the run's frame boundaries = its virtual length x fps (within one).
// A variable-rate .mkv holds fewer: `stored` says how many.
void ExpectVideo(const fs::path& file, const char* codec, int width, int height, int fps,
                 std::optional<int64_t> stored = std::nullopt) {
  const std::map<std::string, std::string> p = Probe(file);
  const RunFigures run = ShortRunFigures(fps);
  SCOPED_TRACE(file.filename().string());
  EXPECT_EQ(p.count("codec_name") ? p.at("codec_name") : "", codec);
  EXPECT_EQ(p.count("width") ? p.at("width") : "", std::to_string(width));
  EXPECT_EQ(p.count("height") ? p.at("height") : "", std::to_string(height));
  EXPECT_EQ(p.count("r_frame_rate") ? p.at("r_frame_rate") : "", std::to_string(fps) + "/1");
  EXPECT_EQ(p.count("avg_frame_rate") ? p.at("avg_frame_rate") : "", std::to_string(fps) + "/1");
  ASSERT_TRUE(p.count("nb_read_frames"));
  const int64_t frames = std::stoll(p.at("nb_read_frames"));
  if (stored) {
    EXPECT_EQ(frames, *stored);
    return;
  }
  EXPECT_EQ(frames, run.frames);
  EXPECT_LE(std::abs(double(frames) - double(run.endNs) * fps / 1e9), 1.0);
}

TEST(Video, MkvIsLosslessFfv1AtTheDefaultSize) {
  ScratchDir dir;
  const std::string name = "vidéo a:b 1.mkv";
  const ProcessResult r = RunRender(ShortRun({"--fps", "10", "--timeline", "--snapshots", "S", name}), {.cwd = dir.Path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Repeated frames are not stored again: far fewer frames than the run's, the same length.
  const std::map<std::string, std::string> p = Probe(dir / name);
  ASSERT_TRUE(p.count("nb_read_frames"));
  const int64_t stored = std::stoll(p.at("nb_read_frames"));
  EXPECT_LT(stored, ShortRunFigures(10).frames / 2);
  ExpectVideo(dir / name, "ffv1", 1280, 960, 10, stored);
  // The frame before a scene that ends in a pause ends is its snapshot, scaled sharply to
  // 4:3, to the byte.
  const std::map<std::string, int64_t> ends = SceneEnds(r.out);
  for (const auto& [scene, file] : {std::pair{"notice", "01-notice.png"}, {"title", "03-title.png"}}) {
    const int64_t n = ends.at(scene) * 10 / 1'000'000'000;
    const std::string frame = Decoded(dir / name, n, 10);
    ASSERT_EQ(frame.size(), 1280u * 960 * 3) << scene;
    EXPECT_TRUE(frame == SharpSnapshot(dir / "S" / file, 1280, 960)) << scene;
  }
  ExpectOnlyOutputs(dir, {name});
}

// Over a cut that changes scene and mode, every frame of the .mkv (at the run's rate) is the
// PNG frame of its moment, and --constant-rate stores each of them.
TEST(Video, MkvFramesAreThePngFrames) {
  ScratchDir dir;
  const std::vector<std::string> cut{"--from", "4.5", "--to", "7"};
  for (const char* output : {"cut.mkv", "frames/"}) {
    std::vector<std::string> args = cut;
    args.push_back(output);
    ASSERT_EQ(RunRender(ShortRun(args), {.cwd = dir.Path()}).status, 0) << output;
  }
  std::vector<std::string> constant = cut;
  constant.insert(constant.end(), {"--constant-rate", "constant.mkv"});
  ASSERT_EQ(RunRender(ShortRun(constant), {.cwd = dir.Path()}).status, 0);

  const std::vector<std::string> png = FrameHashes({"-framerate", "70", "-i", (dir / "frames/frame-%06d.png").string()}, 70);
  ASSERT_EQ(int64_t(png.size()), 175);  // 4.5 s to 7 s at 70 frames a second
  EXPECT_EQ(std::set<std::string>(png.begin(), png.end()).size() > 2, true) << "the cut shows more than one picture";
  EXPECT_EQ(FrameHashes({"-i", "file:" + (dir / "cut.mkv").string()}, 70), png);
  EXPECT_EQ(FrameHashes({"-i", "file:" + (dir / "constant.mkv").string()}, 70), png);
  const std::map<std::string, std::string> p = Probe(dir / "constant.mkv");
  EXPECT_EQ(p.count("nb_read_frames") ? p.at("nb_read_frames") : "", "175");
  EXPECT_LT(std::stoll(Probe(dir / "cut.mkv").at("nb_read_frames")), 175);
}

TEST(Video, EachFormatHasItsCodecRateCountAndSize) {
  ScratchDir dir;
  const struct {
    const char* file;
    const char* codec;
    int fps;  // 0: the default
  } formats[] = {{"a.mkv", "ffv1", 0}, {"a.mp4", "h264", 0}, {"a.webm", "vp9", 25}, {"a.avi", "mjpeg", 25}};
  for (const auto& f : formats) {
    std::vector<std::string> args{"--size", "320x240", "--constant-rate", f.file};
    if (f.fps) args.insert(args.end(), {"--fps", std::to_string(f.fps)});
    const ProcessResult r = RunRender(ShortRun(args), {.cwd = dir.Path()});
    ASSERT_EQ(r.status, 0) << f.file << ": " << r.err;
    ExpectVideo(dir / f.file, f.codec, 320, 240, f.fps ? f.fps : 70);
  }
  EXPECT_EQ(Probe(dir / "a.mp4").at("pix_fmt"), "yuv420p");
  // Not 4:3: the picture keeps its shape with black beside it.
  ASSERT_EQ(RunRender(ShortRun({"--fps", "5", "--size", "400x240", "--constant-rate", "wide.mkv"}), {.cwd = dir.Path()}).status, 0);
  ExpectVideo(dir / "wide.mkv", "ffv1", 400, 240, 5);
  const std::string frames = Decoded(dir / "wide.mkv");
  ASSERT_FALSE(frames.empty());
  bool pictureSeen = false;
  for (size_t i = 0; i < frames.size(); i += 3) {
    const size_t x = (i / 3) % 400;
    const bool lit = frames[i] != 0 || frames[i + 1] != 0 || frames[i + 2] != 0;
    if (x < 40 || x >= 360) {
      ASSERT_FALSE(lit) << "pixel " << i / 3;
    }
    pictureSeen = pictureSeen || lit;
  }
  EXPECT_TRUE(pictureSeen);
  ExpectOnlyOutputs(dir, {"a.mkv", "a.mp4", "a.webm", "a.avi", "wide.mkv"});
}

// Each Motion JPEG picture carries Huffman tables made for it, not the standard ones (with
// those, the file is half as large again at the same quality).
TEST(Video, AviPicturesHaveHuffmanTablesOfTheirOwn) {
  ScratchDir dir;
  ASSERT_EQ(
      RunRender(ShortRun({"--size", "320x240", "--from", "4.5", "--to", "5", "a.avi"}), {.cwd = dir.Path()}).status, 0);
  const std::string jpeg = RunProcess({"ffmpeg", "-v", "error", "-i", "file:" + (dir / "a.avi").string(), "-frames:v",
                                       "1", "-c", "copy", "-f", "mjpeg", "-"})
                               .out;
  // The first table (DC, luma) after its marker, length and class: the count of codes of each length.
  const size_t at = jpeg.find("\xFF\xC4");
  ASSERT_NE(at, std::string::npos);
  ASSERT_GT(jpeg.size(), at + 21);
  const std::string counts = jpeg.substr(at + 5, 16);
  const std::string standard("\0\1\5\1\1\1\1\1\1\0\0\0\0\0\0\0", 16);
  EXPECT_EQ(jpeg[at + 4], '\0') << "the first table is luma DC";
  EXPECT_NE(counts, standard);
}

TEST(Video, SameArgumentsGiveTheSameDecodedFrames) {
  ScratchDir dir;
  for (const char* ending : {".mkv", ".mp4"}) {
    for (const char* name : {"one", "two"}) {
      ASSERT_EQ(RunRender(ShortRun({"--size", "160x120", "--fps", "20", std::string(name) + ending}), {.cwd = dir.Path()}).status, 0);
    }
    const std::string one = Decoded(dir / (std::string("one") + ending));
    EXPECT_FALSE(one.empty());
    EXPECT_TRUE(one == Decoded(dir / (std::string("two") + ending))) << ending;
  }
}

// The moment of every stored frame, in frames of the output.
std::vector<int64_t> StoredMoments(const fs::path& file, int fps) {
  const ProcessResult r = RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                                      "-of", "csv=p=0", "file:" + file.string()});
  std::vector<int64_t> moments;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) moments.push_back(std::llround(std::stod(line) * fps));
  }
  std::sort(moments.begin(), moments.end());
  return moments;
}

// The least PSNR of any frame of `video` (at the run's rate) against the PNG frames, both in
// the video's own pixel format: what the encoder lost, not what 4:2:0 or 4:2:2 cannot hold.
double LeastPsnr(const fs::path& video, const fs::path& frames, const std::string& toVideoFormat) {
  const ProcessResult r = RunProcess({"ffmpeg", "-v", "info", "-nostats", "-i", "file:" + video.string(), "-framerate", "70",
                                      "-i", (frames / "frame-%06d.png").string(), "-filter_complex",
                                      "[0:v]fps=70[a];[1:v]" + toVideoFormat + "[b];[a][b]psnr", "-f", "null", "-"});
  const size_t at = r.err.find(" min:");
  if (at == std::string::npos) return 0;
  return std::stod(r.err.substr(at + 5));
}

// The MD5 of each stored frame, decoded to RGB.
std::vector<std::string> StoredHashes(const fs::path& file) {
  std::istringstream out(RunProcess({"ffmpeg", "-v", "error", "-i", "file:" + file.string(), "-fps_mode", "passthrough",
                                     "-pix_fmt", "rgb24", "-f", "framemd5", "-"})
                             .out);
  std::vector<std::string> hashes;
  std::string line;
  while (std::getline(out, line)) {
    if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// The end of the short run shows frames that differ but scale to the same picture (a palette
// entry no pixel shows), the last of them the run's last frame. Each is stored once in the
// .mkv and the .mp4, the frame before lasting longer; the run's last frame is stored all the
// same, and at the run's rate the .mkv shows every frame of --constant-rate's.
TEST(Video, FramesThatScaleAlikeAreStoredOnce) {
  ScratchDir dir;
  const std::vector<std::string> cut{"--from", "26.7"};
  for (const char* output : {"cut.mkv", "cut.mp4", "native/"}) {
    std::vector<std::string> args = cut;
    if (output == std::string("native/")) args.push_back("--native");
    args.push_back(output);
    ASSERT_EQ(RunRender(ShortRun(args), {.cwd = dir.Path()}).status, 0) << output;
  }
  std::vector<std::string> constant = cut;
  constant.insert(constant.end(), {"--constant-rate", "constant.mkv"});
  ASSERT_EQ(RunRender(ShortRun(constant), {.cwd = dir.Path()}).status, 0);

  const std::vector<std::string> every = StoredHashes(dir / "constant.mkv");
  ASSERT_EQ(every.size(), 39u);
  const auto native = [&](size_t i) {  // frame i, from 0, of the --native frames
    char name[48];
    std::snprintf(name, sizeof name, "native/frame-%06zu.png", i + 1);
    return ReadBytes(dir / name);
  };
  size_t alike = 0;
  for (size_t i = 1; i < every.size(); ++i) alike += every[i] == every[i - 1] && native(i) != native(i - 1);
  ASSERT_GE(alike, 5u) << "the cut has frames that differ and scale alike";

  const std::vector<std::string> stored = StoredHashes(dir / "cut.mkv");
  ASSERT_GE(stored.size(), 3u);
  for (size_t i = 1; i + 1 < stored.size(); ++i) EXPECT_NE(stored[i], stored[i - 1]) << "stored again: " << i;
  EXPECT_EQ(stored.back(), stored[stored.size() - 2]) << "the last frame, a repeat, is stored";
  EXPECT_EQ(FrameHashes({"-i", "file:" + (dir / "cut.mkv").string()}, 70),
            FrameHashes({"-i", "file:" + (dir / "constant.mkv").string()}, 70));
  const std::vector<int64_t> moments = StoredMoments(dir / "cut.mkv", 70);
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments.back(), 38) << "at its own moment";
  EXPECT_EQ(StoredMoments(dir / "cut.mp4", 70), moments);
}

// The lossy videos against the PNG frames of the same cut: every frame within a PSNR bound
// (40 dB, in the video's pixel format; ffmpeg's own encodes of the same frames with the same
// settings reach 46 to 49 dB, a wrong colour matrix or a frame out of place falls below 30),
// each stored at the moment the .mkv stores it, and repeats stored once but with --constant-rate.
TEST(Video, LossyVideosShowThePngFramesAtTheirMoments) {
  ScratchDir dir;
  const std::vector<std::string> cut{"--size", "320x240", "--from", "4.5", "--to", "7"};
  for (const char* output : {"cut.mkv", "cut.mp4", "cut.webm", "cut.avi", "frames/"}) {
    std::vector<std::string> args = cut;
    args.push_back(output);
    const ProcessResult r = RunRender(ShortRun(args), {.cwd = dir.Path()});
    ASSERT_EQ(r.status, 0) << output << ": " << r.err;
    EXPECT_EQ(r.err, "") << output;
  }
  const std::string bt709 = "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
  for (const auto& [file, format] : {std::pair{"cut.mp4", bt709}, {"cut.webm", bt709},
                                      {"cut.avi", std::string("scale=out_range=pc,format=yuvj422p")}}) {
    EXPECT_GE(LeastPsnr(dir / file, dir / "frames", format), 40.0) << file;
  }
  const std::vector<int64_t> moments = StoredMoments(dir / "cut.mkv", 70);
  ASSERT_GT(moments.size(), 2u);
  EXPECT_LT(moments.size(), 175u);
  EXPECT_EQ(StoredMoments(dir / "cut.mp4", 70), moments);
  EXPECT_EQ(StoredMoments(dir / "cut.webm", 70), moments);
  std::vector<int64_t> every(175);  // 4.5 s to 7 s at 70 frames a second
  for (size_t i = 0; i < every.size(); ++i) every[i] = int64_t(i);
  EXPECT_EQ(StoredMoments(dir / "cut.avi", 70), every);  // AVI stores every frame
  for (const char* file : {"constant.mp4", "constant.webm"}) {
    std::vector<std::string> args = cut;
    args.insert(args.end(), {"--constant-rate", file});
    ASSERT_EQ(RunRender(ShortRun(args), {.cwd = dir.Path()}).status, 0) << file;
    EXPECT_EQ(StoredMoments(dir / file, 70), every) << file;
  }
}

// --crf trades size for quality; no ffmpeg program is needed for any video.
TEST(Video, CrfAndNoFfmpegProgram) {
  ScratchDir dir;
  fs::create_directory(dir / "empty");
  for (const char* file : {"a.mkv", "a.mp4", "a.webm", "a.avi"}) {
    const ProcessResult r =
        RunRender(ShortRun({"--size", "320x240", file}), {.cwd = dir.Path(), .path = (dir / "empty").string()});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  }
  for (const char* file : {"low.mp4", "low.webm"}) {
    ASSERT_EQ(RunRender(ShortRun({"--size", "320x240", "--crf", "45", file}), {.cwd = dir.Path()}).status, 0) << file;
  }
  EXPECT_LT(fs::file_size(dir / "low.mp4"), fs::file_size(dir / "a.mp4") / 2);
  EXPECT_LT(fs::file_size(dir / "low.webm"), fs::file_size(dir / "a.webm") / 2);
}

TEST(Video, InterruptedRenderRemovesItsFile) {
  for (const auto& [signal, output] :
       {std::pair{SIGTERM, "out.mp4"}, {SIGINT, "out.webm"}, {SIGTERM, "out.mkv"}, {SIGINT, "out.avi"}}) {
    ScratchDir dir;
    ChildProcess render(RenderArgv({"--clock", "12:00:00", output}), {.cwd = dir.Path()});
    // Wait until the temporary file is there, then ask the render to stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dir.Listing().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(dir.Listing().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(render.Pid(), signal);
    const ProcessResult r = render.Finish();
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(dir.Listing().empty()) << output;
  }
}

}  // namespace
}  // namespace gw::test
