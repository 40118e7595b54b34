#include "frontends/capture/Staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontends/capture/CaptureError.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
  throw CaptureError(what + " " + Quoted(path) + ": " + std::strerror(error));
}

fs::path FolderOf(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Makes a folder's entries (a rename into it) last through a crash.
void SyncFolder(const fs::path& folder, const fs::path& target) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("cannot write", target, errno);
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced && error != EINVAL) Fail("cannot write", target, error);
}

// A writable template for mkstemp and mkdtemp: the characters after the last X are kept.
std::vector<char> Template(const fs::path& path) {
  const std::string s = path.string();
  return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1);
}

}  // namespace

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

StagedFile::StagedFile(fs::path target) : target_(std::move(target)) {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw CaptureError("cannot write " + Quoted(target_) + ": it is a directory");
    if (!S_ISREG(info.st_mode)) throw CaptureError("cannot write " + Quoted(target_) + ": it is not a regular file");
  }
  const fs::path folder = FolderOf(target_);
  std::vector<char> name = Template(folder / ("." + target_.filename().string() + ".XXXXXX"));
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail("cannot write", target_, errno);
  ::close(fd);
  temp_ = name.data();
}

StagedFile::~StagedFile() {
  if (!committed_) ::unlink(temp_.c_str());
}

void StagedFile::Commit() {
  // The data reaches the disk before the name does, so that a crash never leaves a torn file
  // under the real name.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot write", target_, errno);
  // mkstemp makes the file private: it gets the permissions of the file it replaces, or the
  // ones a new file normally gets.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool synced = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) Fail("cannot write", target_, error);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot write", target_, errno);
  committed_ = true;
  SyncFolder(FolderOf(target_), target_);
}

StagedDirectory::StagedDirectory(fs::path target) : target_(std::move(target)) {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) throw CaptureError("cannot write into " + Quoted(target_) + ": it is not a directory");
  } else if (errno != ENOENT) {
    Fail("cannot write into", target_, errno);
  } else {
    if (::mkdir(target_.c_str(), 0777) != 0) Fail("cannot create", target_, errno);
    createdTarget_ = true;
  }
  std::vector<char> name = Template(target_ / ".gnarfelwump-render.XXXXXX");
  if (::mkdtemp(name.data()) == nullptr) {
    const int error = errno;
    if (createdTarget_) ::rmdir(target_.c_str());
    Fail("cannot write into", target_, error);
  }
  temp_ = name.data();
}

StagedDirectory::~StagedDirectory() {
  std::error_code ignored;
  fs::remove_all(temp_, ignored);
  if (createdTarget_ && !committed_) ::rmdir(target_.c_str());
}

void StagedDirectory::Commit(const std::function<bool(const std::string&)>& previous) {
  // Every new file on the disk before any name changes.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Fail("cannot write into", target_, error);
  }
  ::close(fd);
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(target_, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path() != temp_ && entry.is_regular_file(ec) && previous(name) && ::unlink(entry.path().c_str()) != 0) {
      Fail("cannot replace", entry.path(), errno);
    }
  }
  if (ec) Fail("cannot write into", target_, ec.value());
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_, ec)) {
    const fs::path to = target_ / entry.path().filename();
    if (::rename(entry.path().c_str(), to.c_str()) != 0) Fail("cannot write", to, errno);
  }
  if (ec) Fail("cannot write into", target_, ec.value());
  ::rmdir(temp_.c_str());
  committed_ = true;
  SyncFolder(target_, target_);
}

}  // namespace gw
