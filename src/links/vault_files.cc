/*
 * Lists the files below a folder, named relative to a root, by walking open directory descriptors
 * recursively. The start folder is turned into a text prefix, opened and entered in a WalkGuard
 * that the whole walk shares; each subfolder must pass that guard before it is descended into.
 * Folders that cannot be opened or identified add nothing and raise no error. Names come out in
 * the order the directory yields them, unsorted.
 */
#include "links/vault_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "shell/text_helpers.h"
#include "vault/listing.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

bool is_skipped_folder_name(std::string_view name) {
  auto names = skipped_folder_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text that goes before each name in `folder`: its parts below `root` followed by '/',
// or none when `folder` does not lie under `root`.
std::optional<std::string> rel_prefix_of(const std::filesystem::path& root, const std::filesystem::path& folder) {
  // Compares whole parts, so /v/ab is not under /v/a. Root /v with folder /v/n/x gives "n/x/", and
  // the root itself gives an empty prefix. Links and ".." are not resolved.
  auto r = root.begin();
  auto f = folder.begin();
  for (; r != root.end(); ++r) {
    if (r->empty()) continue;  // the empty part a trailing '/' leaves
    while (f != folder.end() && f->empty()) ++f;
    if (f == folder.end() || *f != *r) return std::nullopt;
    ++f;
  }
  std::string prefix;
  for (; f != folder.end(); ++f)
    if (!f->empty()) prefix += f->native() + "/";
  return prefix;
}

// Walks the open folder `fd` (taken over and closed here).
void walk(int fd, const std::string& prefix, WalkGuard& guard, std::vector<std::string>& out) {
  // On success the stream owns `fd` and closedir releases it; only a failure here leaves it to be
  // closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const int dfd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    // Also drops "." and "..", which would otherwise lead the walk back into itself or its parent.
    if (name.starts_with('.')) continue;
    struct stat st;
    // Flags of 0 follow symbolic links, so a link to a folder counts as a folder. An entry whose
    // stat fails is listed as a file.
    if (::fstatat(dfd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
      if (is_skipped_folder_name(name)) continue;
      int child = ::openat(dfd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child < 0) continue;
      auto id = folder_id(child);
      if (!id) {
        ::close(child);
        continue;
      }
      // Stays in scope during the recursive call below, so the step covers the child's whole walk.
      WalkStep step(guard, *id);
      if (!step) {
        ::close(child);
        continue;
      }
      walk(child, prefix + std::string(name) + "/", guard, out);
      continue;
    }
    out.push_back(utf8_lossy(prefix + std::string(name)));
  }
  ::closedir(dir);
}

}  // namespace

void list_vault_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                      std::vector<std::string>& out) {
  auto prefix = rel_prefix_of(root, folder);
  if (!prefix) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  auto id = folder_id(fd);
  if (!id) {
    ::close(fd);
    return;
  }
  WalkGuard guard;
  WalkStep step(guard, *id);
  walk(fd, *prefix, guard, out);
}

std::vector<std::string> list_vault_files(const std::filesystem::path& vault) {
  std::vector<std::string> out;
  list_vault_files(vault, vault, out);
  return out;
}

}  // namespace wexa
