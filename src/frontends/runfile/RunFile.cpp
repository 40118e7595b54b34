// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/RunFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace gw {

namespace {

constexpr std::string_view kVersionLine = "gnarfelwump-run 1";
constexpr std::string_view kMagic = "gnarfelwump-run ";
constexpr int64_t kLatestNs = 1'000'000'000'000'000'000;  // some 31 years of virtual time
constexpr size_t kLongestLine = 200;
constexpr size_t kLongestKey = 2;  // a character, or code 0 and a scan code

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int64_t> Nanoseconds(std::string_view s) {
  if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    // Refuse before the step that would pass the limit, so nineteen nines never overflow.
    if (v > (kLatestNs - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "HH:MM:SS.cc", every field two digits.
std::optional<int64_t> ClockHundredths(std::string_view s) {
  if (s.size() != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10}) {
    if (!IsDigit(s[i])) return std::nullopt;
  }
  auto two = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
  const int h = two(0), m = two(3), sec = two(6), c = two(9);
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return ((int64_t(h) * 60 + m) * 60 + sec) * 100 + c;
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "-" for no bytes, else two lower-case hex digits a byte.
std::optional<std::string> KeyBytes(std::string_view s) {
  if (s == "-") return std::string();
  if (s.empty() || s.size() % 2 != 0 || s.size() / 2 > kLongestKey) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += char(hi * 16 + lo);
  }
  return bytes;
}

// Splits "word rest" at the first space.
std::pair<std::string_view, std::string_view> Word(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

std::string Hundredths(int64_t h) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(h / 360'000 % 24), int(h / 6000 % 60), int(h / 100 % 60),
                int(h % 100));
  return text;
}

}  // namespace

std::string Describe(const std::string& path, const RunFileError& error) {
  if (error.line > 0) return path + ", line " + std::to_string(error.line) + ": " + error.what();
  return "cannot read the run file " + path + ": " + error.what();
}

RunRecord ParseRunFile(std::string_view text) {
  RunRecord run;
  int number = 0;
  bool ended = false;
  int64_t lastNs = 0;
  while (!text.empty()) {
    ++number;
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) throw RunFileError(number, "the line is cut short (no end of line)");
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (line.size() > kLongestLine) throw RunFileError(number, "the line is too long");
    if (number == 1) {
      if (line == kVersionLine) continue;
      if (line.substr(0, kMagic.size()) == kMagic) {
        throw RunFileError(number, "a run file of version '" + std::string(line.substr(kMagic.size())) +
                                       "', which this program does not read (it reads version 1)");
      }
      throw RunFileError(number, "not a gnarfelwump run file");
    }
    if (ended) throw RunFileError(number, "a line after the run's end");
    const auto [word, rest] = Word(line);
    if (number == 2) {
      const std::optional<int64_t> clock = word == "clock" ? ClockHundredths(rest) : std::nullopt;
      if (!clock) throw RunFileError(number, "expected the clock at start, like 'clock 12:00:00.00'");
      run.clockHundredths = *clock;
      continue;
    }
    if (word == "key") {
      const auto [moment, bytes] = Word(rest);
      const std::optional<int64_t> ns = Nanoseconds(moment);
      const std::optional<std::string> code = KeyBytes(bytes);
      if (!ns || !code) throw RunFileError(number, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'");
      if (*ns < lastNs) throw RunFileError(number, "the key is earlier than the one before it");
      lastNs = *ns;
      run.keys.push_back({*ns, *code});
    } else if (word == "end" || word == "quit") {
      const std::optional<int64_t> ns = Nanoseconds(rest);
      if (!ns) throw RunFileError(number, "expected '" + std::string(word) + " NANOSECONDS'");
      if (*ns < lastNs) throw RunFileError(number, "the run ends before its last key");
      run.quit = word == "quit";
      run.endNs = *ns;
      ended = true;
    } else {
      throw RunFileError(number, "expected a 'key', 'end' or 'quit' line");
    }
  }
  if (number == 0) throw RunFileError(1, "the file is empty");
  if (!ended) throw RunFileError(number + 1, "the run file ends without its 'end' or 'quit' line (the recording was cut short)");
  return run;
}

RunRecord ReadRunFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) throw RunFileError(0, std::strerror(errno));
  std::string text;
  char buffer[8192];
  size_t n = 0;
  // A run file of a long run is a few kilobytes; anything far larger is not one.
  constexpr size_t kLargest = 64u << 20;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kLargest) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) throw RunFileError(0, std::strerror(error));
  if (text.size() > kLargest) throw RunFileError(0, "too large to be a run file");
  return ParseRunFile(text);
}

RunFileWriter::RunFileWriter(const std::string& path, int64_t clockHundredths) : path_(path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error("cannot write the run file " + path + ": " + std::strerror(errno));
  Line(std::string(kVersionLine));
  Line("clock " + Hundredths(clockHundredths));
  if (!error_.empty()) throw std::runtime_error(error_);
}

RunFileWriter::~RunFileWriter() {
  if (fd_ >= 0) close(fd_);
}

void RunFileWriter::Key(const KeyEvent& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string bytes;
  for (unsigned char c : key.code) {
    bytes += kHex[c >> 4];
    bytes += kHex[c & 15];
  }
  if (bytes.empty()) bytes.push_back('-');  // not = "-": g++ 12 at -O3 takes that for an overlapping copy
  Line("key " + std::to_string(key.atNs) + " " + bytes);
}

void RunFileWriter::End(int64_t atNs, bool quit) {
  if (ended_) return;
  Line(std::string(quit ? "quit " : "end ") + std::to_string(atNs));
  ended_ = true;
  if (fd_ >= 0 && close(fd_) != 0 && error_.empty()) {
    error_ = "cannot write the run file " + path_ + ": " + std::strerror(errno);
  }
  fd_ = -1;
}

void RunFileWriter::Line(const std::string& line) {
  if (!error_.empty() || ended_) return;
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "cannot write the run file " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      return;
    }
    done += size_t(n);
  }
}

}  // namespace gw
