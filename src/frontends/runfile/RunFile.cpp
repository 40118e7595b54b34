// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/RunFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "frontends/runfile/PlantedLinks.h"
#include "frontends/runfile/ShownText.h"

namespace gw {

namespace {

// Reads, describes and writes run files: a version line, the clock at start, the keys in order of
// time and a closing 'end' or 'quit'. ParseRunFile checks the text line by line and turns a file
// without its closing line into a quit at its last key. RunFileWriter writes to a temporary name
// beside the target, adds lines as keys come, and gives the file its real name only from End().
// Its first write error sticks in error_ and stops further lines, so what is on disk remains a
// readable beginning of the run.
constexpr std::string_view kVersionLine = "gnarfelwump-run 1";
constexpr std::string_view kMagic = "gnarfelwump-run ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kLongestLine = 200;
constexpr size_t kLongestKey = 2;  // a character, or code 0 and a scan code
// Nanoseconds() of a number past kLatestRunNs.
constexpr int64_t kTooLate = -1;
constexpr const char* kTooLateMessage = "a moment past a day of virtual time (86400000000000 nanoseconds)";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain digits without a leading zero; kTooLate past a day.
std::optional<int64_t> Nanoseconds(std::string_view s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  int64_t v = 0;
  // All characters are checked before any are added up, so a long malformed number is reported as
  // malformed and not as too late.
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
  }
  for (char c : s) {
    v = v * 10 + (c - '0');
    // Leaving here as soon as the limit is passed also keeps v * 10 from overflowing on a long row
    // of digits.
    if (v > kLatestRunNs) return kTooLate;
  }
  return v;
}

// "HH:MM:SS.cc", every field two digits.
std::optional<int64_t> ClockHundredths(std::string_view s) {
  // The length is tested first, which makes the fixed indexes here and below valid.
  if (s.size() != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10}) {
    if (!IsDigit(s[i])) return std::nullopt;
  }
  auto two = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
  const int h = two(0), m = two(3), sec = two(6), c = two(9);
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  // 12:00:00.00 gives ((12 * 60 + 0) * 60 + 0) * 100 + 0 = 4'320'000.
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
    // The digits "20" give 2 * 16 + 0 = 32, a space.
    bytes += char(hi * 16 + lo);
  }
  return bytes;
}

// Splits "word rest" at the first space.
std::pair<std::string_view, std::string_view> Word(std::string_view line) {
  const size_t space = line.find(' ');
  // A lone word has an empty rest, which the number and key parsers refuse. A second space stays
  // in the rest and is refused there too.
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

}  // namespace

std::string Seconds(int64_t ns) {
  char text[32];
  // The fraction is padded to nine digits: 5492540116 becomes "5.492540116 s".
  std::snprintf(text, sizeof text, "%lld.%09lld s", static_cast<long long>(ns / 1'000'000'000),
                static_cast<long long>(ns % 1'000'000'000));
  return text;
}

std::string ClockText(int64_t h) {
  char text[16];
  // An hour is 360'000 hundredths and the hours wrap at 24, so 8'640'000 shows as 00:00:00.00
  // again.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(h / 360'000 % 24), int(h / 6000 % 60), int(h / 100 % 60),
                int(h % 100));
  return text;
}

KeyEvent ReadKey(std::string_view moment, std::string_view bytes, int64_t lastNs, int line) {
  const std::optional<int64_t> ns = Nanoseconds(moment);
  const std::optional<std::string> code = KeyBytes(bytes);
  // Tested before the order check below, where the marker -1 would pass for a key earlier than the
  // last.
  if (ns == kTooLate) throw RunFileError(line, kTooLateMessage);
  if (!ns || !code) throw RunFileError(line, "expected 'key NANOSECONDS BYTES', like 'key 5492540116 20'");
  // Two keys at the same moment are allowed; they keep the order of the file.
  if (*ns < lastNs) throw RunFileError(line, "the key is earlier than the one before it");
  return {*ns, *code};
}

std::string Describe(const std::string& path, const RunFileError& error) {
  if (error.line > 0) return Shown(path) + ", line " + std::to_string(error.line) + ": " + error.what();
  return "cannot read the run file " + Shown(path) + ": " + error.what();
}

std::string CutShortWarning(const std::string& path, const RunRecord& run) {
  const std::string torn =
      run.tornLine > 0 ? "; line " + std::to_string(run.tornLine) + " has no end of line and is not played" : "";
  return Shown(path) + " stops after line " + std::to_string(run.cutShortAfter) +
         " without its 'end' or 'quit' line (the recording was cut short" + torn +
         "): it plays as far as that and ends there, at " + Seconds(run.endNs) + ", as a quit would";
}

RunRecord ParseRunFile(std::string_view text) {
  RunRecord run;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  int number = 0;
  bool ended = false;
  int64_t lastNs = 0;
  while (!text.empty()) {
    ++number;
    const size_t newline = text.find('\n');
    const bool unterminated = newline == std::string_view::npos;
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(unterminated ? text.size() : newline + 1);
    // Measured before the trimming below, so trailing spaces count towards the limit.
    if (line.size() > kLongestLine) throw RunFileError(number, "the line is too long");
    // CR LF line ends and spaces at the end of a line, as editors may leave them.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (ended) {
      // Blank lines are accepted only after the run's end; before it they are errors.
      if (line.empty()) continue;
      throw RunFileError(number, "a line after the run's end");
    }
    if (number == 1) {
      if (line == kVersionLine) continue;
      if (line.substr(0, kMagic.size()) == kMagic) {
        throw RunFileError(number, "a run file of version '" + Shown(line.substr(kMagic.size())) +
                                       "', which this program does not read (it reads version 1)");
      }
      throw RunFileError(number, "not a gnarfelwump run file");
    }
    const auto [word, rest] = Word(line);
    if (number == 2) {
      // The clock has a fixed length, so a cut-off one fails to parse. That is why this line may
      // do without its end of line while later ones may not.
      const std::optional<int64_t> clock = word == "clock" ? ClockHundredths(rest) : std::nullopt;
      if (!clock) throw RunFileError(number, "expected the clock at start, like 'clock 12:00:00.00'");
      run.clockHundredths = *clock;
      continue;
    }
    // A last line without its end of line may have been cut off as it was written ('end 2725'
    // of 'end 27250000000'): whatever it says, the file was cut short there.
    if (unterminated) {
      run.tornLine = number;
      break;
    }
    if (line.empty()) throw RunFileError(number, "an empty line; expected a 'key', 'end' or 'quit' line");
    if (word == "key") {
      const auto [moment, bytes] = Word(rest);
      run.keys.push_back(ReadKey(moment, bytes, lastNs, number));
      lastNs = run.keys.back().atNs;
    } else if (word == "end" || word == "quit") {
      const std::optional<int64_t> ns = Nanoseconds(rest);
      if (ns == kTooLate) throw RunFileError(number, kTooLateMessage);
      if (!ns) throw RunFileError(number, "expected '" + std::string(word) + " NANOSECONDS'");
      // An end at the very moment of the last key is accepted.
      if (*ns < lastNs) throw RunFileError(number, "the run ends before its last key");
      run.quit = word == "quit";
      run.endNs = *ns;
      run.endLine = number;
      ended = true;
    } else {
      throw RunFileError(number, "expected a 'key', 'end' or 'quit' line");
    }
  }
  // Also reached when the text held nothing but a byte order mark.
  if (number == 0) throw RunFileError(1, "the file is empty");
  if (number < 2) throw RunFileError(1, "the file ends after its first line, before the clock at start (the recording was cut short)");
  if (!ended) {
    // Two header lines and one line for each key, as no blank lines are allowed between them:
    // three keys give 5. With no keys the run ends at 0.
    run.cutShortAfter = 2 + int(run.keys.size());
    run.quit = true;
    run.endNs = lastNs;
  }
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
  // The error and errno are taken before fclose, which may change errno.
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) throw RunFileError(0, std::strerror(error));
  // The loop stops reading once the limit is passed, so at most one buffer beyond it is ever held.
  if (text.size() > kLargest) throw RunFileError(0, "too large to be a run file");
  return ParseRunFile(text);
}

std::string RecordingTempName(const std::string& path) { return path + ".recording"; }

RunFileWriter::RunFileWriter(const std::string& path, int64_t clockHundredths, bool replace)
    : path_(path), replace_(replace) {
  const std::string shown = Shown(path);
  // Before the run starts, not at its end.
  if (path.empty()) throw std::runtime_error("cannot write the run file: its name is empty");
  if (const std::optional<PlantedLink> planted = FindPlantedLink(path)) {
    throw std::runtime_error("cannot write the run file " + shown + ": " + Shown(planted->link.string()) +
                             " is a symbolic link that another user (uid " + std::to_string(planted->owner) +
                             ") made in a sticky folder anyone may write; it is not followed");
  }
  struct stat info {};
  // stat follows links, so a link to a directory is refused here as well.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw std::runtime_error("cannot write the run file " + shown + ": it is a directory");
  }
  // lstat also finds a link that points at nothing, so such a name counts as existing and needs
  // `replace`.
  if (lstat(path.c_str(), &info) == 0) {
    if (!replace) throw RunFileExists(shown + " exists already; --force replaces it");
    existed_ = true;
    // A link to a file: the file is replaced and the link stays.
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) == 0) {
      std::error_code ec;
      path_ = std::filesystem::canonical(path, ec).string();
      if (ec) throw std::runtime_error("cannot write the run file " + shown + ": " + ec.message());
    }
    if (S_ISDIR(info.st_mode)) throw std::runtime_error("cannot write the run file " + shown + ": it is a directory");
    // A link that gets this far points at nothing. It is let through, and the rename in Publish()
    // puts the run file in its place.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      throw std::runtime_error("cannot write the run file " + shown + ": it is not a regular file");
    }
  } else if (errno != ENOENT) {
    throw std::runtime_error("cannot write the run file " + shown + ": " + std::strerror(errno));
  }
  // Built from path_ after links are resolved, so the temporary file lies in the target's own
  // folder and the rename never crosses file systems.
  temp_ = RecordingTempName(path_);
  // O_EXCL makes the creation itself the test: of two recorders for one path, the second gets
  // EEXIST instead of writing into the first one's file.
  fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0 && errno == EEXIST) {
    throw std::runtime_error(Shown(temp_) + " is there already: another player is recording into it, or a recording "
                             "was cut short (--replay plays it as far as it goes); move it away first");
  }
  if (fd_ < 0) throw std::runtime_error("cannot write the run file " + shown + ": " + std::strerror(errno));
  Line(std::string(kVersionLine));
  Line("clock " + ClockText(clockHundredths));
  // The destructor does not run when a constructor throws, so the file is closed and removed by
  // hand.
  if (!error_.empty()) {
    close(fd_);
    unlink(temp_.c_str());
    throw std::runtime_error(error_);
  }
  // The offset just past the version and clock lines, to which RestartKeys() cuts the file back.
  headerBytes_ = lseek(fd_, 0, SEEK_CUR);
}

void RunFileWriter::RestartKeys(const std::vector<KeyEvent>& keys) {
  if (!error_.empty() || ended_) return;
  // ftruncate leaves the file offset where it was; without the seek the next key would be written
  // past a gap of zero bytes.
  if (headerBytes_ <= 0 || ftruncate(fd_, headerBytes_) != 0 || lseek(fd_, headerBytes_, SEEK_SET) != headerBytes_) {
    Fail(errno);
    return;
  }
  for (const KeyEvent& key : keys) Key(key);
}

void RunFileWriter::Discard() {
  // After End() the file has been published or deliberately kept, so it is left alone.
  if (ended_) return;
  // Makes a later Line() or End() do nothing, and keeps the destructor from removing the name a
  // second time.
  ended_ = true;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
}

RunFileWriter::~RunFileWriter() {
  if (fd_ >= 0) close(fd_);
  // Reached without End() or Discard(), as when the run is abandoned: a recording that was given
  // keys stays for replay, one without any is removed.
  if (!ended_ && !keysWritten_) unlink(temp_.c_str());
}

std::string KeyBytesText(const std::string& code) {
  static const char kHex[] = "0123456789abcdef";
  std::string bytes;
  // Unsigned, so that a byte from 0x80 up shifts to an index of 8 to 15 and not to a negative one.
  for (unsigned char c : code) {
    bytes += kHex[c >> 4];
    bytes += kHex[c & 15];
  }
  if (bytes.empty()) bytes.push_back('-');  // not = "-": g++ 12 at -O3 takes that for an overlapping copy
  return bytes;
}

std::string KeyLine(const KeyEvent& key) { return "key " + std::to_string(key.atNs) + " " + KeyBytesText(key.code); }

std::string RunFileText(const RunRecord& run) {
  std::string text = std::string(kVersionLine) + "\nclock " + ClockText(run.clockHundredths) + "\n";
  for (const KeyEvent& key : run.keys) text += KeyLine(key) + "\n";
  // A record read from a cut-short file has quit set, so it is written out complete, with a 'quit'
  // line at its last key.
  return text + (run.quit ? "quit " : "end ") + std::to_string(run.endNs) + "\n";
}

void RunFileWriter::Key(const KeyEvent& key) {
  keysWritten_ = true;
  Line(KeyLine(key));
}

void RunFileWriter::End(int64_t atNs, bool quit) {
  if (ended_) return;
  tell_ = nullptr;  // what fails now is told with the end
  // Must come before ended_ is set, since Line() writes nothing once it is.
  Line(std::string(quit ? "quit " : "end ") + std::to_string(atNs));
  ended_ = true;
  // The data reaches the disk before the name does.
  if (error_.empty() && fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
  // close can be the first to report a failed write; an error already noted is kept instead.
  if (close(fd_) != 0 && error_.empty()) Fail(errno);
  fd_ = -1;
  if (!error_.empty()) {
    // What reached the file stays there: it plays as far as it goes.
    error_ += "; the run as far as it was written is kept in " + Shown(temp_) + " (--replay plays it)";
    // The older file is only ever replaced in Publish(), which is not reached from here.
    if (existed_) error_ += ", and " + Shown(path_) + " is as it was";
    return;
  }
  Publish();
}

namespace {

// A rename that never replaces a name; fails with ENOSYS where the C library has none (the
// browser build's).
int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  // Fails with EEXIST when the target name is taken, in one step, so no file can slip in between a
  // test and the rename.
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

void RunFileWriter::Publish() {
  // Without --force a file that appeared while the run played is not replaced either.
  int moved = replace_ ? rename(temp_.c_str(), path_.c_str()) : RenameNoReplace(temp_.c_str(), path_.c_str());
  if (moved != 0 && !replace_ && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without that kind of rename: a new link never replaces a name either.
    moved = link(temp_.c_str(), path_.c_str());
    // The file has both names for a moment; dropping the temporary one completes the move.
    if (moved == 0) unlink(temp_.c_str());
  }
  if (moved != 0) {
    const int error = errno;
    // Both the rename without replacement and the link report a taken name this way.
    if (error == EEXIST) {
      error_ = "the run is kept in " + Shown(temp_) + ": " + Shown(path_) + " appeared while it played (--force replaces it)";
    } else {
      error_ = "cannot write the run file " + Shown(path_) + ": " + std::strerror(error) + "; the run is kept in " +
               Shown(temp_);
    }
    return;
  }
  // The new name lasts through a crash once the folder is synced.
  std::string folder = std::filesystem::path(path_).parent_path().string();
  // A bare file name has no parent part; its folder is the current one.
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // EINVAL means this file system cannot sync a folder, which is not counted as a failure.
  const bool synced = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
  // Kept before close, which may overwrite errno.
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    error_ = Shown(path_) + " was written, but its folder could not be synced: " + std::strerror(error);
  }
}

void RunFileWriter::Fail(int error) {
  // Only the first failure is kept and told, as later ones tend to follow from it.
  if (!error_.empty()) return;
  error_ = "cannot write the run file " + Shown(temp_) + ": " + std::strerror(error);
  if (tell_) tell_(error_ + "; the run goes on unrecorded, and what was written stays there", std::strerror(error));
}

void RunFileWriter::Line(const std::string& line) {
  if (!error_.empty() || ended_ || fd_ < 0) return;
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    // Interrupted by a signal before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      Fail(n < 0 ? errno : ENOSPC);
      return;
    }
    // write may take only part of the text; the loop goes on from the first byte not yet written.
    done += size_t(n);
  }
}

}  // namespace gw
