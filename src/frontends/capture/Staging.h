// SPDX-License-Identifier: GPL-2.0-or-later
// Outputs are written under a temporary name and moved under their own name only when they
// are complete and on the disk, so an error or an interruption never leaves a half-written
// output behind. One render at a time writes an output: it holds a lock on a hidden file
// beside it for as long as it runs, and the kernel lets go of the lock when the render ends,
// however it ends. Temporaries that a killed render left are recognised by their names (the
// output's own, then "gnarfelwump-" and six letters or digits) and removed by the next render
// that holds the same lock.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gw {

// The lock and the temporary names of one output, in the folder that holds them.
class OutputLock {
 public:
  // Takes the lock `folder`/`prefix`lock; throws CaptureError naming `shown` when another
  // render holds it or it cannot be made.
  OutputLock(std::filesystem::path folder, std::string prefix, std::filesystem::path shown);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // A mkstemp/mkdtemp template for a new temporary.
  std::string Template() const;
  // Removes the temporaries of earlier renders that were killed.
  void RemoveLeftovers() const;
  // Removes the lock file, while it is still held; the lock itself goes with the destructor.
  void Release();
  // The lock file is gone already (with the folder it was in): Release leaves the name alone.
  void Forget();
  // The folder, held since the lock was taken (O_PATH, for the *at calls).
  int FolderFd() const { return folderFd_; }
  // The folder's name no longer leads to the folder held (moved or removed meanwhile).
  bool FolderMoved() const;

 private:
  // Throws the message for a lock file that cannot be opened or locked, naming it.
  [[noreturn]] void LockProblem(const std::filesystem::path& file, int error) const;

  std::filesystem::path folder_;
  std::string prefix_;
  std::filesystem::path shown_;
  int fd_ = -1;
  int folderFd_ = -1;
};

// One file, written as a hidden temporary file beside its target. A target that is a symbolic
// link is followed: the file it points to is replaced and the link stays.
class StagedFile {
 public:
  // Creates the temporary file; throws CaptureError when the target's folder is missing or
  // not writable, the target is a directory or a dangling link, or another render writes it.
  explicit StagedFile(std::filesystem::path target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& Temp() const { return temp_; }
  // The target as the user named it.
  const std::filesystem::path& Target() const { return target_; }
  // Moves the complete file under its name (replacing an older one, whose permissions it keeps).
  void Commit();

 private:
  std::filesystem::path target_, real_, temp_;
  OutputLock lock_;
  bool committed_ = false;
};

// A directory of files: they are written into a hidden temporary folder inside the target
// (created when missing; its parent must exist) and moved in when all are complete and each is
// on the disk. `kind` ("frames", "snapshots") names its lock, so that different kinds of output
// may share a folder.
//
// The new set replaces the old one in one step or not at all. When the target holds only files
// an earlier run left (or nothing), a new folder takes its place in one exchange of names
// (RENAME_EXCHANGE), which a crash cannot split. Otherwise (the user's own files in it, or a
// file system without that exchange) the earlier files are first moved aside into
// DIR/.gnarfelwump-KIND-earlier-XXXXXX, the new ones moved in, and on any failure everything
// moved goes back, so the old set stays whole; only a crash in the middle of those moves can
// leave a mix, with the earlier files kept in that folder.
class StagedDirectory {
 public:
  StagedDirectory(std::filesystem::path target, const std::string& kind);
  ~StagedDirectory();
  StagedDirectory(const StagedDirectory&) = delete;
  StagedDirectory& operator=(const StagedDirectory&) = delete;

  const std::filesystem::path& Temp() const { return temp_; }
  const std::filesystem::path& Target() const { return target_; }
  // Replaces the files in the target that `previous` recognises (an earlier run's) by the new
  // ones, as above. Other files are left alone.
  void Commit(const std::function<bool(const std::string& name)>& previous);

 private:
  // Makes the target when it is missing; true when this render made it.
  static bool MakeTarget(const std::filesystem::path& target);
  // The exchange of the whole folder; false (nothing changed) when it cannot be done.
  bool ReplaceWhole(const std::function<bool(const std::string&)>& previous);
  // The moves with their rollback; throws CaptureError when the new set could not move in.
  void MoveIn(const std::function<bool(const std::string&)>& previous, const std::vector<std::string>& added);

  // Closes and forgets the temporary (moved in, or exchanged into the target's place).
  void DropTemp();

  std::filesystem::path target_, temp_;
  int tempFd_ = -1;
  std::string kind_;
  bool createdTarget_ = false;
  std::unique_ptr<OutputLock> lock_;
  bool committed_ = false;
};

// "'path'", the way errors name files, control characters shown escaped.
std::string Quoted(const std::filesystem::path& path);

}  // namespace gw
