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
#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "shell/unique_fd.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

TrashReport failed(TrashOutcome outcome, std::string detail) { return {outcome, std::move(detail)}; }

// "Unable to trash <path>: <sentence>", the sentence naming `about` (the entry, or a folder of
// the trash).
TrashReport from_errno(int code, const std::string& what, const fs::path& about) {
  TrashOutcome outcome = TrashOutcome::Failed;
  if (code == ENOENT) outcome = TrashOutcome::Missing;
  else if (code == EACCES || code == EPERM || code == EROFS) outcome = TrashOutcome::Denied;
  else if (code == EBUSY) outcome = TrashOutcome::Locked;
  return failed(outcome, what + ": " + describe_io_error(io_error_from(code), about));
}

// A folder of the trash, opened without following a link, made (0700) when missing. One that
// is not this user's own is refused; one of this user's that others may write into is made
// private first, as nobody else may put entries there.
UniqueFd trash_folder(int parent, const char* name) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return UniqueFd();
  UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return UniqueFd();
  if (st.st_uid != ::geteuid() || ((st.st_mode & 022) != 0 && ::fchmod(fd.get(), 0700) != 0)) {
    errno = EACCES;
    return UniqueFd();
  }
  return fd;
}

// The longest name a folder entry takes on the file systems a trash lives on.
constexpr std::size_t kLongestName = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// The first `size` bytes of `text`, or fewer, never ending inside a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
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
// else `.Trash-<uid>`; each must be a real folder of this user, never a link. `path` is told
// which, for the sentences that name it.
UniqueFd topdir_trash(const fs::path& topdir, fs::path& path) {
  const uid_t uid = ::geteuid();
  const std::string uid_text = std::to_string(uid);
  path = topdir / (".Trash-" + uid_text);
  UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) return UniqueFd();
  UniqueFd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (shared.get() >= 0 && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX) != 0) {
    if (UniqueFd mine = trash_folder(shared.get(), uid_text.c_str()); mine.get() >= 0) {
      path = topdir / ".Trash" / uid_text;
      return mine;
    }
  }
  return trash_folder(top.get(), path.filename().c_str());
}

// The name in the trash for the `id`th try: "a.md", then "a.2.md", "a.3.md"... The info file
// adds ".trashinfo" to it, so a long name is cut short before its extension (whole characters
// only) until that fits too; the info keeps the whole name for restoring.
std::string trash_name(const std::string& name, int id) {
  auto dot = name.find('.');
  if (dot == 0) dot = std::string::npos;
  std::string_view stem = std::string_view(name).substr(0, dot);
  std::string_view rest = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
  const std::string number = id == 1 ? "" : "." + std::to_string(id);
  const std::size_t room = kLongestName - kInfoSuffix.size();
  if (stem.size() + number.size() + rest.size() > room) {
    // An extension too long to keep is cut with the rest.
    if (number.size() + rest.size() >= room) {
      stem = utf8_prefix(name, room - number.size());
      rest = {};
    } else {
      stem = utf8_prefix(stem, room - number.size() - rest.size());
    }
  }
  return std::string(stem) + number + std::string(rest);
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
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return from_errno(errno, what, shown);
  if (::fstat(folder, &parent) != 0) return from_errno(errno, what, shown.parent_path());
  // A folder may be a mount of its own; anything else lives on its folder's device.
  const dev_t device = S_ISDIR(entry.st_mode) ? entry.st_dev : parent.st_dev;

  // The home trash when the entry shares its device, else the trash of the entry's mount,
  // where the info names the entry relative to the mount's top.
  UniqueFd trash;
  std::string original;
  const fs::path home_trash = fs::path(g_get_user_data_dir()) / "Trash";
  fs::path trash_path = home_trash;
  if (device_at_or_above(home_trash) == device) {
    if (g_mkdir_with_parents(home_trash.parent_path().c_str(), 0700) != 0)
      return from_errno(errno, what, home_trash.parent_path());
    // The home trash is a folder of this user's, never a link to one elsewhere.
    trash = trash_folder(AT_FDCWD, home_trash.c_str());
    original = shown.string();
  } else {
    GUnixMountEntry* mount = g_unix_mount_for(shown.parent_path().c_str(), nullptr);
    if (mount == nullptr) return failed(TrashOutcome::Failed, what + ": no mounted drive holds it.");
    const fs::path topdir = g_unix_mount_get_mount_path(mount);
    const char* options = g_unix_mount_get_options(mount);
    const char* type = g_unix_mount_get_fs_type(mount);
    // A tmpfs is a drive the user may keep notes on; its trash is made at its top as on any
    // drive (and, like the drive, lasts until the computer restarts). The kernel's own mounts
    // and those marked to have none get no trash.
    const bool tmpfs = type != nullptr && std::string_view(type) == "tmpfs";
    const bool refused = (g_unix_mount_is_system_internal(mount) && !tmpfs) ||
                         (options != nullptr && std::strstr(options, "x-gvfs-notrash") != nullptr);
    g_unix_mount_free(mount);
    if (refused) return failed(TrashOutcome::Failed, what + ": its drive has no trash.");
    trash = topdir_trash(topdir, trash_path);
    original = shown.lexically_relative(topdir).string();
  }
  const auto no_trash = [&](const fs::path& folder) {
    return failed(TrashOutcome::Failed, what + ": the trash folder " + folder.string() + " is not a folder of yours that Wexa can use.");
  };
  if (trash.get() < 0) return no_trash(trash_path);
  UniqueFd info = trash_folder(trash.get(), "info");
  UniqueFd files = trash_folder(trash.get(), "files");
  if (info.get() < 0) return no_trash(trash_path / "info");
  if (files.get() < 0) return no_trash(trash_path / "files");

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
    if (made.get() < 0) return from_errno(errno, what, trash_path / "info" / info_name);
    if (!write_whole(made.get(), info_text)) {
      const int code = errno ? errno : EIO;
      ::unlinkat(info.get(), info_name.c_str(), 0);
      return from_errno(code, what, trash_path / "info" / info_name);
    }
    // Taken from the folder the caller opened, so a swap of any folder on the way since
    // cannot make this move another entry; never over an entry already in the trash.
    auto moved = rename_noreplace_at(folder, name.c_str(), files.get(), in_trash.c_str());
    if (moved) return {TrashOutcome::Trashed, ""};
    ::unlinkat(info.get(), info_name.c_str(), 0);
    if (moved.error().code == EEXIST) continue;
    if (moved.error().code == EXDEV) return failed(TrashOutcome::Failed, what + ": the trash is on another drive.");
    return from_errno(moved.error().code, what, shown);
  }
  return failed(TrashOutcome::Failed, what + ": the trash has no free name for it.");
}

}  // namespace wexa
