// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"
#include "frontends/runfile/PlantedLinks.h"
#include "frontends/runfile/ShownText.h"

namespace fs = std::filesystem;

namespace gw {

namespace {

// Threads that sync files at once where each file is synced on its own: measured on ext4, 32
// took 0.6 s for 8400 frames, 8 took 0.8 s, one 2 s.
constexpr size_t kSyncThreads = 32;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
  throw CaptureError(what + " " + Quoted(path) + ": " + std::strerror(error));
}

fs::path FolderOf(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The names in `folder`, but "." and "..", or the error that kept them from being read. (Read
// with readdir: a range-for over a std::filesystem::directory_iterator whose folder could not be
// opened, as when the descriptors run out, tripped the sanitizers' checks in libstdc++ 12.)
std::vector<std::string> Names(const fs::path& folder, int& error) {
  std::vector<std::string> names;
  error = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = errno;
    return names;
  }
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  error = errno;
  ::closedir(dir);
  return names;
}

// Removes `path` and everything under it (no link is followed); errors are passed over.
void RemoveTree(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    int error = 0;
    for (const std::string& name : Names(path, error)) RemoveTree(path / name);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// A regular file, not a link.
bool IsPlainFile(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Makes a folder's entries (a rename into it) last through a crash. By then `target` is in
// place, and the message says so.
void SyncFolder(const fs::path& folder, const fs::path& target) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced && error != EINVAL) {
    throw CaptureError(Quoted(target) + " was written, but its folder could not be synced: " + std::strerror(error));
  }
}

// Whether syncfs on this file system writes every file's data and reports a failure to write any
// (the local disk file systems; on others, such as FUSE, it may reach nothing and still succeed).
bool SyncfsReachesEveryFile(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
  }
}

// Syncs every file in `folder` (held open as `folderFd` since before they were written); returns
// their names, sorted. A failure names the file as it would be called in `target`. Where syncfs
// reaches every file it is one wait, and reports any failure to write since `folderFd` was
// opened; elsewhere each file is synced on its own, on a few threads at once, so that the file
// system can commit them together (one after another, 8000 frames took seconds).
std::vector<std::string> SyncEach(const fs::path& folder, int folderFd, const fs::path& target) {
  int listed = 0;
  std::vector<std::string> names = Names(folder, listed);
  if (listed != 0) Fail("cannot write into", target, listed);
  std::sort(names.begin(), names.end());
  if (SyncfsReachesEveryFile(folderFd)) {
    if (::syncfs(folderFd) != 0) Fail("cannot write into", target, errno);
    return names;
  }
  std::atomic<size_t> next = 0;
  std::mutex failureMutex;
  std::string failed;
  int failure = 0;
  const auto syncSome = [&] {
    for (size_t i; (i = next++) < names.size();) {
      const int fd = ::openat(folderFd, names[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      const bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
      const int error = errno;
      if (fd >= 0) ::close(fd);
      if (!synced) {
        std::lock_guard lock(failureMutex);
        if (failure == 0) failed = names[i], failure = error;
      }
    }
  };
  std::vector<std::thread> threads;
  {
    const InterruptSignalsBlocked blocked;  // the signals still reach the main thread
    const size_t wanted = std::min<size_t>(kSyncThreads, names.size() / 64);
    try {
      while (threads.size() < wanted) threads.emplace_back(syncSome);
    } catch (const std::system_error&) {
      // Fewer threads, or only this one.
    }
  }
  syncSome();
  for (std::thread& t : threads) t.join();
  if (failure != 0) Fail("cannot write", target / failed, failure);
  return names;
}

// Gives `path` the mode, owner and group of `like`, when it does not have them (a render as root
// into another user's folder); false when it cannot.
bool SameModeAndOwner(const fs::path& path, const struct stat& like) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if ((info.st_uid != like.st_uid || info.st_gid != like.st_gid) && ::lchown(path.c_str(), like.st_uid, like.st_gid) != 0) {
    return false;
  }
  return ::chmod(path.c_str(), like.st_mode & 07777) == 0;
}

constexpr size_t kLongestName = 255;  // NAME_MAX of the file systems Linux uses
constexpr char kMarker[] = "gnarfelwump-";
constexpr size_t kRandomLetters = 6;  // what mkstemp and mkdtemp put in place of the Xs

// A writable template for mkstemp and mkdtemp.
std::vector<char> Writable(const std::string& s) { return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1); }

// The output's name in its temporaries' names, shortened (with a hash of the whole, so that
// different long names stay apart) when the temporary's name would be too long.
std::string ShortName(const std::string& name) {
  const size_t room = kLongestName - kRandomLetters - (sizeof kMarker - 1) - 2;
  if (name.size() <= room) return name;
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  size_t cut = room - 17;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
  return name.substr(0, cut) + "~" + hex;
}

bool IsRandomPart(std::string_view s) {
  if (s.size() != kRandomLetters) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// `prefix` and six random letters: a temporary of ours.
bool IsLeftoverName(const std::string& name, const std::string& prefix) {
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         IsRandomPart(std::string_view(name).substr(prefix.size()));
}

// Removes the temporaries in `folder` that earlier renders, since killed, left under `prefix`.
void RemoveLeftoversIn(const fs::path& folder, const std::string& prefix) {
  int error = 0;
  for (const std::string& name : Names(folder, error)) {
    if (!IsLeftoverName(name, prefix)) continue;
    const fs::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) continue;
    if (S_ISREG(info.st_mode)) {
      ::unlink(path.c_str());
    } else if (S_ISDIR(info.st_mode)) {
      RemoveTree(path);
    }
  }
}

// A link another user planted on the way to `target` is not followed.
void RefusePlantedLinks(const fs::path& target, const std::string& what) {
  if (const std::optional<PlantedLink> planted = FindPlantedLink(target)) {
    throw CaptureError(what + " " + Quoted(target) + ": " + Quoted(planted->link) +
                       " is a symbolic link that another user (uid " + std::to_string(planted->owner) +
                       ") made in a sticky folder anyone may write; it is not followed");
  }
}

// The file to write for `target`: itself, or the file a symbolic link points to.
fs::path RealTarget(const fs::path& target) {
  RefusePlantedLinks(target, "cannot write");
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return target;
    Fail("cannot write", target, errno);
  }
  fs::path real = target;
  if (S_ISLNK(info.st_mode)) {
    std::error_code ec;
    real = fs::canonical(target, ec);
    if (ec == std::errc::no_such_file_or_directory) {
      throw CaptureError("cannot write " + Quoted(target) + ": it is a symbolic link to " +
                         Quoted(fs::read_symlink(target, ec)) + ", which does not exist");
    }
    if (ec) Fail("cannot write", target, ec.value());
    if (::stat(real.c_str(), &info) != 0) Fail("cannot write", target, errno);
  }
  if (S_ISDIR(info.st_mode)) throw CaptureError("cannot write " + Quoted(target) + ": it is a directory");
  if (!S_ISREG(info.st_mode)) throw CaptureError("cannot write " + Quoted(target) + ": it is not a regular file");
  return real;
}

}  // namespace

// Both appended piece by piece: g++ 12 at -O3 takes "literal" + string for an overlapping copy
// (-Wrestrict).
namespace {
std::string Hidden(const std::string& name) {
  std::string hidden(1, '.');
  hidden += name;
  return hidden;
}

// The prefix of a new folder beside `target`: ".NAME.gnarfelwump-KIND-".
std::string SiblingPrefix(const fs::path& target, const std::string& kind) {
  return Hidden(ShortName(target.filename().string()) + "." + kMarker + kind + "-");
}
}  // namespace

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  quoted += Shown(path.string());
  quoted += '\'';
  return quoted;
}

OutputLock::OutputLock(fs::path folder, std::string prefix, fs::path shown)
    : folder_(std::move(folder)), prefix_(std::move(prefix)), shown_(std::move(shown)) {
  // The folder is held by a descriptor too, so that the lock and the temporaries go even when
  // the folder is moved (or the descriptors run out) while the render runs.
  folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) Fail("cannot write", shown_, errno);
  const fs::path file = folder_ / (prefix_ + "lock");
  for (;;) {
    const int fd = ::openat(folderFd_, (prefix_ + "lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      ::close(folderFd_);
      LockProblem(file, error);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      ::close(folderFd_);
      if (error == EWOULDBLOCK) throw CaptureError(Quoted(shown_) + " is being written by another render");
      LockProblem(file, error);
    }
    // The render before us may have removed the file between our open and our lock: the lock
    // counts only on the file that still has the name.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

OutputLock::~OutputLock() {
  Release();
  if (fd_ >= 0) ::close(fd_);
  if (folderFd_ >= 0) ::close(folderFd_);
}

void OutputLock::LockProblem(const fs::path& file, int error) const {
  // Named as what it is: the hidden lock file, not the output.
  struct stat info {};
  std::string what = std::strerror(error);
  if (::lstat(file.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) what = "it is a directory, not a lock file (remove it)";
    else if (S_ISLNK(info.st_mode)) what = "it is a symbolic link, not a lock file (remove it)";
    else if (!S_ISREG(info.st_mode)) what = "it is not a regular file (remove it)";
    else if (info.st_uid != ::geteuid() && error == EACCES) {
      what = "it belongs to another user (uid " + std::to_string(info.st_uid) + "), whose render may be writing " +
             Quoted(shown_) + ": " + std::strerror(error);
    }
  }
  throw CaptureError("cannot write " + Quoted(shown_) + ": its lock file " + Quoted(file) + ": " + what);
}

bool OutputLock::FolderMoved() const {
  struct stat held {}, named {};
  return ::fstat(folderFd_, &held) != 0 || ::stat(folder_.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
         held.st_ino != named.st_ino;
}

void OutputLock::Forget() { prefix_.clear(); }

void OutputLock::Release() {
  if (fd_ >= 0 && !prefix_.empty()) ::unlinkat(folderFd_, (prefix_ + "lock").c_str(), 0);
  prefix_.clear();
}

std::string OutputLock::Template() const { return (folder_ / (prefix_ + std::string(kRandomLetters, 'X'))).string(); }

void OutputLock::RemoveLeftovers() const { RemoveLeftoversIn(folder_, prefix_); }


StagedFile::StagedFile(fs::path target)
    : target_(std::move(target)),
      real_(RealTarget(target_)),
      lock_(FolderOf(real_), Hidden(ShortName(real_.filename().string()) + "." + kMarker), target_) {
  lock_.RemoveLeftovers();
  std::vector<char> name = Writable(lock_.Template());
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail("cannot write", target_, errno);
  ::close(fd);
  temp_ = name.data();
}

StagedFile::~StagedFile() {
  if (!committed_) ::unlinkat(lock_.FolderFd(), temp_.filename().c_str(), 0);
}

void StagedFile::Commit() {
  if (lock_.FolderMoved()) {
    throw CaptureError("cannot write " + Quoted(target_) + ": its folder was moved or removed while the render ran");
  }
  // The data reaches the disk before the name does, so that a crash never leaves a torn file
  // under the real name.
  const int fd = ::openat(lock_.FolderFd(), temp_.filename().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot write", target_, errno);
  // mkstemp makes the file private: it gets the permissions of the file it replaces, or the
  // ones a new file normally gets.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(real_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A render as root over another user's file keeps its owner and group too.
  if (S_ISREG(old.st_mode) && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0 && ::geteuid() == 0) {
    const int error = errno;
    ::close(fd);
    throw CaptureError("cannot write " + Quoted(target_) + ": it would not keep its owner and group: " +
                       std::strerror(error));
  }
  const bool synced = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) Fail("cannot write", target_, error);
  if (::renameat(lock_.FolderFd(), temp_.filename().c_str(), lock_.FolderFd(), real_.filename().c_str()) != 0) {
    Fail("cannot write", target_, errno);
  }
  committed_ = true;
  lock_.Release();
  SyncFolder(FolderOf(real_), target_);
}

bool StagedDirectory::MakeTarget(const fs::path& target) {
  RefusePlantedLinks(target, "cannot write into");
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(target.c_str(), &info) != 0 &&
      errno == ENOENT) {
    std::error_code ec;
    throw CaptureError("cannot write into " + Quoted(target) + ": it is a symbolic link to " +
                       Quoted(fs::read_symlink(target, ec)) + ", which does not exist");
  }
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) throw CaptureError("cannot write into " + Quoted(target) + ": it is not a directory");
    return false;
  }
  if (errno != ENOENT) Fail("cannot write into", target, errno);
  if (::mkdir(target.c_str(), 0777) == 0) return true;
  // Another render may have made it a moment ago.
  const int error = errno;
  if (error == EEXIST && ::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
  Fail("cannot create", target, error);
}

StagedDirectory::StagedDirectory(fs::path target, const std::string& kind)
    : target_(std::move(target)), kind_(kind), createdTarget_(MakeTarget(target_)) {
  try {
    lock_ = std::make_unique<OutputLock>(target_, Hidden(std::string(kMarker) + kind + "-"), target_);
    lock_->RemoveLeftovers();
    // A new folder a killed render left beside the target, before or after its exchange.
    RemoveLeftoversIn(FolderOf(target_), SiblingPrefix(target_, kind_));
    std::vector<char> name = Writable(lock_->Template());
    if (::mkdtemp(name.data()) == nullptr) Fail("cannot write into", target_, errno);
    temp_ = name.data();
    // Held open, so that the temporary can be emptied with no descriptor to spare.
    tempFd_ = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd_ < 0) {
      const int error = errno;
      ::rmdir(temp_.c_str());
      temp_.clear();
      Fail("cannot write into", target_, error);
    }
  } catch (...) {
    lock_.reset();
    if (createdTarget_) ::rmdir(target_.c_str());
    throw;
  }
}

StagedDirectory::~StagedDirectory() {
  if (!temp_.empty()) {
    // Its files (plain files only), then the folder itself, through descriptors already held.
    if (DIR* dir = ::fdopendir(tempFd_)) {
      tempFd_ = -1;
      while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
          ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
      }
      ::closedir(dir);
    }
    ::unlinkat(lock_->FolderFd(), temp_.filename().c_str(), AT_REMOVEDIR);
  }
  DropTemp();
  lock_.reset();
  if (createdTarget_ && !committed_) ::rmdir(target_.c_str());
}

void StagedDirectory::DropTemp() {
  if (tempFd_ >= 0) ::close(tempFd_);
  tempFd_ = -1;
  temp_.clear();
}

void StagedDirectory::Commit(const std::function<bool(const std::string&)>& previous) {
  if (lock_->FolderMoved()) {
    throw CaptureError("cannot write into " + Quoted(target_) + ": it was moved or removed while the render ran");
  }
  // Every new file on the disk before any name changes.
  const std::vector<std::string> added = SyncEach(temp_, tempFd_, target_);
  const bool whole = ReplaceWhole(previous);
  if (!whole) MoveIn(previous, added);
  committed_ = true;
  // After the exchange the lock file went with the old folder; a lock file in the new one is
  // another render's.
  if (whole) lock_->Forget();
  lock_->Release();
  SyncFolder(whole ? FolderOf(target_) : target_, target_);
}

bool StagedDirectory::ReplaceWhole(const std::function<bool(const std::string&)>& previous) {
  // Only a real folder on the same file system as its parent, holding nothing but an earlier
  // run's files and this render's own lock and temporary: anything else would go with the old
  // folder.
  struct stat info {}, parent {};
  const fs::path folder = FolderOf(target_);
  if (::lstat(target_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::stat(folder.c_str(), &parent) != 0 ||
      parent.st_dev != info.st_dev) {
    return false;
  }
  const std::string ours = Hidden(std::string(kMarker) + kind_ + "-");
  int error = 0;
  for (const std::string& name : Names(target_, error)) {
    const bool mine = name == ours + "lock" || IsLeftoverName(name, ours);
    if (!mine && !(IsPlainFile(target_ / name) && previous(name))) return false;
  }
  if (error != 0) return false;
  // The new folder: this render's temporary, moved beside the target under a name of its own.
  std::vector<char> name = Writable((folder / (SiblingPrefix(target_, kind_) + std::string(kRandomLetters, 'X'))).string());
  if (::mkdtemp(name.data()) == nullptr) return false;
  const fs::path fresh = name.data();
  if (::rename(temp_.c_str(), fresh.c_str()) != 0) {
    ::rmdir(fresh.c_str());
    return false;
  }
  const int fd = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
  if (fd >= 0) ::close(fd);
  if (!synced || !SameModeAndOwner(fresh, info) ||
      ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    // Not here (a file system without the exchange): the temporary goes back in; should that
    // fail too, it goes, and nothing is left beside the target.
    if (::rename(fresh.c_str(), temp_.c_str()) != 0) {
      const int error = errno;
      RemoveTree(fresh);
      DropTemp();
      Fail("cannot write into", target_, error);
    }
    return false;
  }
  // The target now holds the new set, and `fresh` the old folder with this render's lock.
  DropTemp();
  RemoveTree(fresh);
  return true;
}

void StagedDirectory::MoveIn(const std::function<bool(const std::string&)>& previous,
                             const std::vector<std::string>& added) {
  std::vector<char> name = Writable((target_ / Hidden(std::string(kMarker) + kind_ + "-earlier-XXXXXX")).string());
  if (::mkdtemp(name.data()) == nullptr) Fail("cannot write into", target_, errno);
  const fs::path earlier = name.data();
  std::vector<std::string> old;
  int error = 0;
  for (const std::string& file : Names(target_, error)) {
    if (target_ / file != temp_ && IsPlainFile(target_ / file) && previous(file)) old.push_back(file);
  }
  if (error != 0) {
    ::rmdir(earlier.c_str());
    Fail("cannot write into", target_, error);
  }
  std::vector<std::string> aside, in;
  // Puts back what was moved; says what could not go back.
  const auto undo = [&](const std::string& what, const fs::path& path, int error) {
    bool whole = true;
    for (const std::string& file : in) whole &= ::rename((target_ / file).c_str(), (temp_ / file).c_str()) == 0;
    for (const std::string& file : aside) whole &= ::rename((earlier / file).c_str(), (target_ / file).c_str()) == 0;
    std::string message = what + " " + Quoted(path) + ": " + std::strerror(error);
    if (whole) {
      ::rmdir(earlier.c_str());
      // Only when there were some.
      if (!old.empty()) message += "; the earlier files in " + Quoted(target_) + " are as they were";
    } else {
      message += "; not every earlier file could be put back: the rest are in " + Quoted(earlier);
    }
    throw CaptureError(message);
  };
  for (const std::string& file : old) {
    if (::rename((target_ / file).c_str(), (earlier / file).c_str()) != 0) undo("cannot replace", target_ / file, errno);
    aside.push_back(file);
  }
  for (const std::string& file : added) {
    if (::rename((temp_ / file).c_str(), (target_ / file).c_str()) != 0) undo("cannot write", target_ / file, errno);
    in.push_back(file);
  }
  RemoveTree(earlier);
  ::rmdir(temp_.c_str());
  DropTemp();
}

}  // namespace gw
