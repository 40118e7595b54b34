// SPDX-License-Identifier: GPL-2.0-or-later
// Symbolic links another user planted on the way to a file we are about to write.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace gw {

struct PlantedLink {
  std::filesystem::path link;  // as reached from the path given
  uid_t owner;
};

// Follows every symbolic link on the way to `path` (its own name included) as the kernel would,
// by the rule of its protected_symlinks: a link in a sticky folder that anyone may write counts
// only when it is the caller's or the folder owner's. Anyone could plant one there to point
// what we write at a file of the caller's, and the kernel may not be enforcing the rule. The
// first link that breaks it, or nothing; a missing name ends the walk.
std::optional<PlantedLink> FindPlantedLink(const std::filesystem::path& path);

}  // namespace gw
