#include "vault/temp_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "shell/atomic_write.h"
#include "vault/listing.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

bool is_skipped_folder_name(std::string_view name) {
  if (name == ".git") return true;
  auto names = skipped_folder_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A pid that answers signal 0 is alive and ours; EPERM means another user's process, whose
// writes never land in our temp names, and ESRCH means nobody.
bool writer_is_alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Sweeps the open folder `fd` (taken over and closed here), at most `depth_left` levels down.
std::size_t sweep(int fd, std::time_t now, std::chrono::seconds max_age, int depth_left) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  const int dfd = ::dirfd(dir);
  std::size_t removed = 0;
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    auto writer = atomic_temp_writer(name);
    if (!writer && d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) continue;
    struct stat st;
    if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth_left <= 0 || is_skipped_folder_name(name)) continue;
      int child = ::openat(dfd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) removed += sweep(child, now, max_age, depth_left - 1);
      continue;
    }
    if (!writer || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const bool old = now - st.st_mtim.tv_sec > max_age.count();
    if (!old && writer_is_alive(*writer)) continue;
    if (::unlinkat(dfd, d->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

std::size_t sweep_stale_temp_files(const std::filesystem::path& vault, std::chrono::seconds max_age) {
  int fd = ::open(vault.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  // Folders nest far less than this; the bound only keeps a hostile tree from exhausting the stack.
  return sweep(fd, std::time(nullptr), max_age, static_cast<int>(kMaxFolderDepth));
}

}  // namespace wexa
