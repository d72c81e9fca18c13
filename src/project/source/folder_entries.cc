/*
 * Lists one folder through the POSIX directory calls and hands each entry to a callback. The name
 * and status passed on are borrowed and hold only during that call, so a visitor must copy what it
 * keeps.
 */
#include "project/source/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>

#include <memory>

namespace wexa {

bool for_each_folder_entry(const std::filesystem::path& folder,
                           const std::function<bool(const FolderEntry&)>& visit) {
  struct Close {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, Close> dir(::opendir(folder.c_str()));
  if (!dir) return false;
  // The descriptor belongs to `dir` and is closed with it.
  int fd = ::dirfd(dir.get());
  while (const dirent* e = ::readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    bool ok = ::fstatat(fd, e->d_name, &st, 0) == 0;
    if (!visit(FolderEntry{name, ok ? &st : nullptr})) break;
  }
  // A visitor that stops early also gives true; false means only that opening failed.
  return true;
}

}  // namespace wexa
