// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/PlantedLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace gw {

// Walks the path one name at a time from a stack, putting the names of a link's target in place of
// the link. A link's owner is checked against the folder that holds it before the link is
// followed.
std::optional<PlantedLink> FindPlantedLink(const fs::path& path) {
  std::vector<fs::path> todo;  // the names still to walk, the next last
  const auto push = [&todo](const fs::path& p) {
    const fs::path relative = p.relative_path();
    const std::vector<fs::path> names(relative.begin(), relative.end());
    // Pushed in reverse: the back is the next name, and a link's target is walked before the names
    // that came after the link.
    todo.insert(todo.end(), names.rbegin(), names.rend());
  };
  fs::path at = path.is_absolute() ? fs::path("/") : fs::path(".");
  push(path);
  int links = 0;
  while (!todo.empty()) {
    const fs::path name = todo.back();
    todo.pop_back();
    if (name.empty() || name == ".") continue;
    const fs::path next = at / name;
    struct stat info {
    }, folder{};
    if (::lstat(next.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISLNK(info.st_mode)) {
      at = next;
      continue;
    }
    if (::stat(at.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
        info.st_uid != ::geteuid() && info.st_uid != folder.st_uid) {
      return PlantedLink{next, info.st_uid};
    }
    if (++links > 40) return std::nullopt;  // the kernel gives up there too (ELOOP)
    std::error_code ec;
    const fs::path to = fs::read_symlink(next, ec);
    if (ec) return std::nullopt;
    // A relative target goes on from the folder holding the link, because `at` never moved onto
    // the link itself.
    if (to.is_absolute()) at = "/";
    push(to);
  }
  return std::nullopt;
}

}  // namespace gw
