#include "vault/walk_guard.h"

#include <algorithm>

namespace wexa {

std::optional<FolderId> folder_id(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return folder_id_of(st);
}

std::optional<FolderId> folder_id(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return folder_id_of(st);
}

bool WalkGuard::enter(FolderId id) {
  if (path_.size() > kMaxFolderDepth) return false;
  // The path is as deep as the tree, so a linear look is cheaper than any set.
  if (std::find(path_.begin(), path_.end(), id) != path_.end()) return false;
  path_.push_back(id);
  return true;
}

void WalkGuard::leave() {
  if (!path_.empty()) path_.pop_back();
}

}  // namespace wexa
