#include "vault/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "vault/listing.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

bool is_skipped_folder_name(std::string_view name) {
  auto names = skipped_folder_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Walks the open folder `fd` (taken over and closed here).
void walk(int fd, const std::filesystem::path& folder, const std::string& rel_prefix, WalkGuard& guard,
          const std::function<void(const TreeFile&)>& visit) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const int dfd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name.starts_with('.')) continue;
    struct stat st;
    if (::fstatat(dfd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
      if (is_skipped_folder_name(name)) continue;
      int child = ::openat(dfd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child < 0) continue;
      auto id = folder_id(child);
      if (!id) {
        ::close(child);
        continue;
      }
      WalkStep step(guard, *id);
      if (!step) {
        ::close(child);
        continue;
      }
      walk(child, folder / name, rel_prefix + std::string(name) + "/", guard, visit);
      continue;
    }
    visit(TreeFile{dfd, name, folder, rel_prefix});
  }
  ::closedir(dir);
}

}  // namespace

void walk_vault_tree(const std::filesystem::path& folder, const std::string& rel_prefix,
                     const std::function<void(const TreeFile&)>& visit) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  auto id = folder_id(fd);
  if (!id) {
    ::close(fd);
    return;
  }
  WalkGuard guard;
  WalkStep step(guard, *id);
  walk(fd, folder, rel_prefix, guard, visit);
}

}  // namespace wexa
