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

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace gw {

// The latest moment a run file may name: a day of virtual time, as for the render's --key.
inline constexpr int64_t kLatestRunNs = int64_t(86'400) * 1'000'000'000;

struct RunRecord {
  int64_t clockHundredths = 0;  // the time of day the PC's clock showed at start
  std::vector<KeyEvent> keys;   // in the order the demo got them; moments never decrease
  bool quit = false;            // the user ended the run at `endNs`
  int64_t endNs = 0;
  int endLine = 0;              // the line of `end` or `quit`
  // A file that stops without `end` or `quit` (a recording cut short by a crash or power
  // loss): the last line it plays. 0: whole. Such a run ends as a quit at its last line's
  // moment (its last key's, or the start): what came after was never written down.
  int cutShortAfter = 0;
  // The line after it, when that is there without its end of line (cut off as it was
  // written): not played, whatever it says. 0: none.
  int tornLine = 0;
};

// A run file that cannot be read or is not one; `line` is 0 when the fault is not on a line.
struct RunFileError : std::runtime_error {
  RunFileError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

// "PATH, line N: what is wrong", or "cannot read the run file PATH: why", control characters
// of PATH shown escaped.
std::string Describe(const std::string& path, const RunFileError& error);
// The warning for a run file that was cut short: which line it stops at, and what happens then.
std::string CutShortWarning(const std::string& path, const RunRecord& run);

// The text of a run file as a record; throws RunFileError on the first faulty line. Lines may
// end in CR LF, the file may start with a UTF-8 byte-order mark, and spaces at the end of a line
// and blank lines after the end are passed over, as editors on other systems write them.
RunRecord ParseRunFile(std::string_view text);
// Reads and parses the file at `path`; throws RunFileError.
RunRecord ReadRunFile(const std::string& path);

// A key's line as a run file holds it: "key NANOSECONDS BYTES" (no line end).
std::string KeyLine(const KeyEvent& key);
// A key's BYTES as that line writes them: two lower-case hex digits a byte, "-" for none.
std::string KeyBytesText(const std::string& code);
// A moment in the run file's nanoseconds, as its messages name it: "5.492540116 s".
std::string Seconds(int64_t ns);
// The clock at start as a run file writes it: "HH:MM:SS.cc".
std::string ClockText(int64_t hundredths);
// A key read from its NANOSECONDS and BYTES, as a key line holds them, at `lastNs` or later (the
// key before it); throws RunFileError(line, ...) saying what is wrong.
KeyEvent ReadKey(std::string_view moment, std::string_view bytes, int64_t lastNs, int line);
// The whole text of a run file for `run`, as the player writes it.
std::string RunFileText(const RunRecord& run);

// The file a recording is written into while the run goes: FILE.recording beside FILE.
std::string RecordingTempName(const std::string& path);

// An existing run file, which a recording replaces only when asked to.
struct RunFileExists : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes a run file as the run goes, into FILE.recording beside FILE: each line reaches that
// file as it is written, so a run that is stopped hard (a crash, a power loss) leaves every key
// up to then in a file that plays as far as it goes. The complete file takes the name FILE when
// the run ends; an existing FILE is replaced only with `replace`.
class RunFileWriter {
 public:
  // Creates FILE.recording and writes the version and clock lines; throws RunFileExists when
  // FILE exists and `replace` is false, and std::runtime_error naming the file when it cannot
  // be written (or FILE.recording is there already). Nothing is left behind on a throw.
  RunFileWriter(const std::string& path, int64_t clockHundredths, bool replace);
  // A recording that never reached End keeps its keys; one that holds none (the run could not
  // start) is removed.
  ~RunFileWriter();
  RunFileWriter(const RunFileWriter&) = delete;
  RunFileWriter& operator=(const RunFileWriter&) = delete;

  void Key(const KeyEvent& key);
  // The run went back in time: the file's keys become these (the run finally played is what
  // the file holds).
  void RestartKeys(const std::vector<KeyEvent>& keys);
  // The last line; the file is then synced and takes its name. Nothing is written after it.
  // After a failed write (or sync) FILE stays as it was, and FILE.recording keeps what was
  // written, which plays as far as it goes: a user's run is never removed.
  void End(int64_t atNs, bool quit);
  // The run never started: the recording is removed, as the destructor would.
  void Discard();

  // The first write that failed, or empty; later lines are not attempted. After End, what
  // became of the run too.
  const std::string& Error() const { return error_; }
  // Called once as soon as a write first fails while the run goes on, with the whole message
  // and the reason alone ("No space left on device").
  using ErrorTeller = std::function<void(const std::string& message, const std::string& reason)>;
  void OnFirstError(ErrorTeller tell) { tell_ = std::move(tell); }

 private:
  void Line(const std::string& line);
  void Fail(int error);
  void Publish();

  std::string path_, temp_;
  bool replace_ = false, existed_ = false;
  int fd_ = -1;
  off_t headerBytes_ = 0;  // the version and clock lines
  bool ended_ = false;
  bool keysWritten_ = false;  // a key line went into the file since its header
  std::string error_;
  ErrorTeller tell_;
};

}  // namespace gw
