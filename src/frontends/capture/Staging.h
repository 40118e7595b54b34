// Outputs are written under a temporary name and moved under their own name only when they
// are complete, so an error or an interruption never leaves a half-written output behind.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace gw {

// One file, written as a hidden temporary file beside its target.
class StagedFile {
 public:
  // Creates the temporary file; throws CaptureError when the target's folder is missing or
  // not writable, or the target is a directory.
  explicit StagedFile(std::filesystem::path target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& Temp() const { return temp_; }
  const std::filesystem::path& Target() const { return target_; }
  // Moves the complete file under its name (replacing an older one).
  void Commit();

 private:
  std::filesystem::path target_, temp_;
  bool committed_ = false;
};

// A directory of files: they are written into a hidden temporary folder inside the target
// (created when missing; its parent must exist) and moved up when all are complete.
class StagedDirectory {
 public:
  explicit StagedDirectory(std::filesystem::path target);
  ~StagedDirectory();
  StagedDirectory(const StagedDirectory&) = delete;
  StagedDirectory& operator=(const StagedDirectory&) = delete;

  const std::filesystem::path& Temp() const { return temp_; }
  const std::filesystem::path& Target() const { return target_; }
  // Removes the target's files that `previous` recognises (an earlier run's), then moves the
  // new files in. Other files in the target are left alone.
  void Commit(const std::function<bool(const std::string& name)>& previous);

 private:
  std::filesystem::path target_, temp_;
  bool createdTarget_ = false;
  bool committed_ = false;
};

// "'path': reason", the way errors name files.
std::string Quoted(const std::filesystem::path& path);

}  // namespace gw
