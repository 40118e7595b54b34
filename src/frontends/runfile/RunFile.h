// SPDX-License-Identifier: GPL-2.0-or-later
// A run of the demo kept as a small text file: the clock at start and every key event the demo
// got, with its virtual moment. The player writes one with --record; the player and the render
// play one with --replay. The file is line based and versioned:
//
//   gnarfelwump-run 1
//   clock 12:00:00.00
//   key 5492540116 20          virtual nanoseconds, then the key's bytes in hex
//   key 6100000000 003b        a key without a character: code 0 and its scan code
//   key 7000000000 -           Shift, Ctrl, Alt: ends a pause, enters nothing
//   end 71234567890            the run ended by itself (or `quit NS`: the user ended it)
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace gw {

struct RunRecord {
  int64_t clockHundredths = 0;  // the time of day the PC's clock showed at start
  std::vector<KeyEvent> keys;   // in the order the demo got them; moments never decrease
  bool quit = false;            // the user ended the run at `endNs`
  int64_t endNs = 0;
};

// A run file that cannot be read or is not one; `line` is 0 when the fault is not on a line.
struct RunFileError : std::runtime_error {
  RunFileError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

// "PATH, line N: what is wrong", or "cannot read the run file PATH: why".
std::string Describe(const std::string& path, const RunFileError& error);

// The text of a run file as a record; throws RunFileError on the first faulty line.
RunRecord ParseRunFile(std::string_view text);
// Reads and parses the file at `path`; throws RunFileError.
RunRecord ReadRunFile(const std::string& path);

// Writes a run file as the run goes: each line reaches the file as it is written, so a run that
// is stopped hard keeps every key up to then.
class RunFileWriter {
 public:
  // Creates (or replaces) the file and writes the version and clock lines; throws
  // std::runtime_error naming the file when it cannot be written.
  RunFileWriter(const std::string& path, int64_t clockHundredths);
  ~RunFileWriter();
  RunFileWriter(const RunFileWriter&) = delete;
  RunFileWriter& operator=(const RunFileWriter&) = delete;

  void Key(const KeyEvent& key);
  // The last line; nothing is written after it.
  void End(int64_t atNs, bool quit);

  // The first write that failed, or empty; later lines are not attempted.
  const std::string& Error() const { return error_; }

 private:
  void Line(const std::string& line);

  std::string path_;
  int fd_ = -1;
  bool ended_ = false;
  std::string error_;
};

}  // namespace gw
