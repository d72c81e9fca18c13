#include "platform/trash.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "shell/atomic_write.h"
#include "shell/unique_fd.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

TrashReport failed(TrashOutcome outcome, std::string detail) { return {outcome, std::move(detail)}; }

TrashReport from_errno(int code, const std::string& what) {
  TrashOutcome outcome = TrashOutcome::Failed;
  if (code == ENOENT) outcome = TrashOutcome::Missing;
  else if (code == EACCES || code == EPERM || code == EROFS) outcome = TrashOutcome::Denied;
  else if (code == EBUSY) outcome = TrashOutcome::Locked;
  return failed(outcome, what + ": " + std::strerror(code) + " (errno " + std::to_string(code) + ")");
}

// A folder of the trash, opened without following a link, made (0700) when missing.
UniqueFd trash_folder(int parent, const char* name) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return UniqueFd();
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The device of the nearest folder of `path` (or above it) that exists.
std::optional<dev_t> device_at_or_above(fs::path path) {
  for (;;) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_dev;
    if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
    path = path.parent_path();
  }
}

// A trash folder of the mount at `topdir`: `.Trash/<uid>` under a shared, sticky `.Trash`,
// else `.Trash-<uid>`; each must be a real folder of this user, never a link.
UniqueFd topdir_trash(const fs::path& topdir) {
  const uid_t uid = ::geteuid();
  const std::string uid_text = std::to_string(uid);
  UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) return UniqueFd();
  auto own_folder = [&](int parent, const std::string& name) {
    UniqueFd fd = trash_folder(parent, name.c_str());
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_uid != uid) return UniqueFd();
    return fd;
  };
  UniqueFd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (shared.get() >= 0 && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX) != 0)
    if (UniqueFd mine = own_folder(shared.get(), uid_text); mine.get() >= 0) return mine;
  return own_folder(top.get(), ".Trash-" + uid_text);
}

// The name in the trash for the `id`th try: "a.md", then "a.2.md", "a.3.md"...
std::string trash_name(const std::string& name, int id) {
  if (id == 1) return name;
  auto dot = name.find('.');
  if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(id);
  return name.substr(0, dot) + "." + std::to_string(id) + name.substr(dot);
}

std::string deletion_date() {
  GDateTime* now = g_date_time_new_now_local();
  gchar* text = now ? g_date_time_format(now, "%Y-%m-%dT%H:%M:%S") : nullptr;
  std::string out = text ? text : "9999-12-31T23:59:59";
  g_free(text);
  if (now) g_date_time_unref(now);
  return out;
}

bool write_whole(int fd, const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fsync(fd) == 0;
}

}  // namespace

std::string_view trash_outcome_name(TrashOutcome outcome) {
  switch (outcome) {
    case TrashOutcome::Trashed: return "trashed";
    case TrashOutcome::Missing: return "missing";
    case TrashOutcome::Locked: return "locked";
    case TrashOutcome::Denied: return "denied";
    case TrashOutcome::Failed: return "failed";
  }
  return "failed";
}

TrashReport move_to_trash_at(int folder, const std::string& name, const fs::path& shown) {
  const std::string what = "Unable to trash " + shown.string();
  struct stat entry, parent;
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return from_errno(errno, what);
  if (::fstat(folder, &parent) != 0) return from_errno(errno, what);
  // A folder may be a mount of its own; anything else lives on its folder's device.
  const dev_t device = S_ISDIR(entry.st_mode) ? entry.st_dev : parent.st_dev;

  // The home trash when the entry shares its device, else the trash of the entry's mount,
  // where the info names the entry relative to the mount's top.
  UniqueFd trash;
  std::string original;
  const fs::path home_trash = fs::path(g_get_user_data_dir()) / "Trash";
  if (device_at_or_above(home_trash) == device) {
    if (g_mkdir_with_parents(home_trash.c_str(), 0700) != 0) return from_errno(errno, what);
    trash = UniqueFd(::open(home_trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    original = shown.string();
  } else {
    GUnixMountEntry* mount = g_unix_mount_for(shown.parent_path().c_str(), nullptr);
    if (mount == nullptr) return failed(TrashOutcome::Failed, what + ": no mount holds it");
    const fs::path topdir = g_unix_mount_get_mount_path(mount);
    const char* options = g_unix_mount_get_options(mount);
    const bool refused = g_unix_mount_is_system_internal(mount) ||
                         (options != nullptr && std::strstr(options, "x-gvfs-notrash") != nullptr);
    g_unix_mount_free(mount);
    if (refused) return failed(TrashOutcome::Failed, what + ": trashing on system internal mounts is not supported");
    trash = topdir_trash(topdir);
    original = shown.lexically_relative(topdir).string();
  }
  if (trash.get() < 0) return from_errno(errno ? errno : EACCES, what + ": no trash folder");
  UniqueFd info = trash_folder(trash.get(), "info");
  UniqueFd files = trash_folder(trash.get(), "files");
  if (info.get() < 0 || files.get() < 0) return from_errno(errno ? errno : EACCES, what + ": no trash folder");

  gchar* escaped = g_uri_escape_string(original.c_str(), "/", FALSE);
  const std::string info_text = "[Trash Info]\nPath=" + std::string(escaped) + "\nDeletionDate=" + deletion_date() + "\n";
  g_free(escaped);
  for (int id = 1; id < 100000; ++id) {
    const std::string in_trash = trash_name(name, id);
    const std::string info_name = in_trash + ".trashinfo";
    // The info is made whole first, under a name no other trashing holds, so the trash never
    // shows an entry it cannot restore.
    UniqueFd made(::openat(info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.get() < 0 && errno == EEXIST) continue;
    if (made.get() < 0) return from_errno(errno, what);
    if (!write_whole(made.get(), info_text)) {
      const int code = errno ? errno : EIO;
      ::unlinkat(info.get(), info_name.c_str(), 0);
      return from_errno(code, what);
    }
    // Taken from the folder the caller opened, so a swap of any folder on the way since
    // cannot make this move another entry; never over an entry already in the trash.
    auto moved = rename_noreplace_at(folder, name.c_str(), files.get(), in_trash.c_str());
    if (moved) return {TrashOutcome::Trashed, ""};
    ::unlinkat(info.get(), info_name.c_str(), 0);
    if (moved.error().code == EEXIST) continue;
    if (moved.error().code == EXDEV) return failed(TrashOutcome::Failed, what + " across file systems");
    return from_errno(moved.error().code, what);
  }
  return failed(TrashOutcome::Failed, what + ": no free name in the trash");
}

}  // namespace wexa
