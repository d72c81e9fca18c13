#include "vault/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "shell/path_keys.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

bool is_skipped_folder_name(std::string_view name) {
  auto names = skipped_folder_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A link is walked only when what it leads to lies inside the vault: the bulk commands must see
// exactly what reading one note may read. A link whose target cannot be resolved counts as out.
bool leads_inside(const std::filesystem::path& link, const std::filesystem::path& vault) {
  auto real = canonical_path(link);
  return real && is_same_or_under(*real, vault);
}

// Walks the open folder `fd` (taken over and closed here).
void walk(int fd, const std::filesystem::path& vault, const std::filesystem::path& folder,
          const std::string& rel_prefix, WalkGuard& guard, const std::function<void(const TreeFile&)>& visit) {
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
    bool known = ::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool link = known && S_ISLNK(st.st_mode);
    if (link) {
      if (!leads_inside(folder / name, vault)) continue;
      known = ::fstatat(dfd, d->d_name, &st, 0) == 0;
    }
    if (known && S_ISDIR(st.st_mode)) {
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
      walk(child, vault, folder / name, rel_prefix + std::string(name) + "/", guard, visit);
      continue;
    }
    visit(TreeFile{dfd, name, folder, rel_prefix, known ? &st : nullptr, link});
  }
  ::closedir(dir);
}

}  // namespace

void walk_vault_tree(const std::filesystem::path& vault, const std::filesystem::path& folder,
                     const std::string& rel_prefix, const std::function<void(const TreeFile&)>& visit) {
  auto real_vault = canonical_path(vault);
  if (!real_vault) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  auto id = folder_id(fd);
  if (!id) {
    ::close(fd);
    return;
  }
  WalkGuard guard;
  WalkStep step(guard, *id);
  walk(fd, *real_vault, folder, rel_prefix, guard, visit);
}

}  // namespace wexa
