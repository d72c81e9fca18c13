/*
 * Keeps one inotify watch per accepted folder and turns the kernel's records into FsEvents.
 * start() opens the descriptors, watches the root, walks the tree and only then starts the reader
 * thread. That thread waits in run() and passes each read to handle(), which updates folders_, the
 * map from watch number to current path, and calls the callback at the end. Records carry only a
 * watch number and an entry name, so each path reported depends on folders_ following moves and
 * deletions in the order they are read. The destructor wakes the thread through the eventfd and
 * joins it.
 */
#include "platform/inotify_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "shell/io_error.h"

namespace wexa {
namespace fs = std::filesystem;
namespace {

// No access or open events: reading a note must not look like a change.
constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// The slash test keeps siblings apart: /v/ab starts with /v/a but is not under it. `folder` must
// come without a trailing slash.
bool same_or_under(const fs::path& path, const fs::path& folder) {
  const std::string& p = path.native();
  const std::string& f = folder.native();
  return p == f || (p.size() > f.size() && p.starts_with(f) && p[f.size()] == '/');
}

}  // namespace

InotifyWatcher::InotifyWatcher(fs::path root, FolderFilter filter, Callback callback)
    : root_(std::move(root)), filter_(std::move(filter)), callback_(std::move(callback)) {}

// An early return destroys `w`, and the destructor closes whichever descriptors were opened by
// then.
std::expected<std::unique_ptr<InotifyWatcher>, std::string> InotifyWatcher::start(const fs::path& root,
                                                                                   FolderFilter watch_folder,
                                                                                   Callback callback) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<InotifyWatcher> w(new InotifyWatcher(root, std::move(watch_folder), std::move(callback)));
  w->inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w->inotify_fd_ < 0) return std::unexpected(system_error_text(errno));
  w->wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (w->wake_fd_ < 0) return std::unexpected(system_error_text(errno));

  // The root is watched without asking the filter, which decides only about folders below it.
  int wd = ::inotify_add_watch(w->inotify_fd_, root.c_str(), kMask);
  if (wd < 0) {
    if (errno == ENOSPC)
      return std::unexpected("too many folders for the system's watch limit; raise fs.inotify.max_user_watches");
    return std::unexpected(system_error_text(errno));
  }
  w->folders_[wd] = root;
  std::vector<FsEvent> unused;
  // Entries found now were there before the watch began, so nothing is reported. A lack of watches
  // fails the whole start, since a partly watched tree would miss changes without a word.
  if (w->add_tree(root, false, unused) == ENOSPC)
    return std::unexpected("too many folders for the system's watch limit; raise fs.inotify.max_user_watches");
  // The thread keeps the plain pointer. That holds because the object stays at its heap address
  // when the unique_ptr moves, and the destructor joins before the members go.
  w->reader_ = std::thread([raw = w.get()] { raw->run(); });
  return w;
}

// The join comes before the closes, as the reader still uses both descriptors until it ends. Must
// not run inside the callback: that is the reader thread, which cannot join itself.
InotifyWatcher::~InotifyWatcher() {
  if (reader_.joinable()) {
    std::uint64_t one = 1;
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    reader_.join();
  }
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

int InotifyWatcher::add_tree(const fs::path& folder, bool report, std::vector<FsEvent>& out) {
  // The folder's own watch exists already (root, or added by the caller's loop below).
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  // After a successful fdopendir the stream owns the descriptor and closedir closes it; only here
  // must it be closed by hand.
  if (!dir) {
    ::close(fd);
    return 0;
  }
  // Subfolders are collected and the directory closed before going down, so a deep tree does not
  // hold one open descriptor per level.
  std::vector<fs::path> subfolders;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    fs::path path = folder / name;
    bool is_dir = entry->d_type == DT_DIR;
    // Some file systems do not fill in d_type. The stat does not follow links, so a link to a
    // folder still counts as no folder.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      is_dir = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    // Comes before the filter: a rejected folder is itself reported, but nothing inside it.
    if (report) out.push_back({FsEvent::Kind::Create, {path}, is_dir});
    if (is_dir) subfolders.push_back(std::move(path));
  }
  ::closedir(dir);
  int failure = 0;
  for (auto& sub : subfolders) {
    if (!filter_(sub)) continue;
    // The watch comes before the walk of `sub`. An entry made in between may then be reported
    // twice, but in the other order it could be missed.
    int wd = ::inotify_add_watch(inotify_fd_, sub.c_str(), kMask | IN_DONT_FOLLOW);
    if (wd < 0) {
      if (errno == ENOSPC) return ENOSPC;
      continue;  // gone again or unreadable: nothing to watch there
    }
    folders_[wd] = sub;
    if (int e = add_tree(sub, report, out); e != 0) failure = e;
    if (failure == ENOSPC) return failure;
  }
  return failure;
}

// Records already queued for these watches may still be read; handle() no longer finds their
// number and drops them.
void InotifyWatcher::remove_tree(const fs::path& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (same_or_under(it->second, folder)) {
      ::inotify_rm_watch(inotify_fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

// A watch belongs to the folder and not to its name, so it survives a move and only the stored
// path changes. From /v/a to /v/c, the path /v/a/b is cut after 4 characters and becomes /v/c +
// /b.
void InotifyWatcher::rename_tree(const fs::path& from, const fs::path& to) {
  const std::size_t cut = from.native().size();
  for (auto& [wd, path] : folders_) {
    if (!same_or_under(path, from)) continue;
    path = fs::path(to.native() + path.native().substr(cut));
  }
}

bool InotifyWatcher::has_watch(const fs::path& folder) const {
  for (const auto& [wd, path] : folders_)
    if (path == folder) return true;
  return false;
}

void InotifyWatcher::run() {
  alignas(inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the inotify descriptor, so a stop wins over events still waiting, which are
    // then not reported.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) {
      if (fds[0].revents) return;  // the descriptor broke: nothing more will come
      continue;
    }
    ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    handle(buffer, static_cast<std::size_t>(got));
  }
}

// The first pass collects the cookies of arrivals, so that the second can tell at a departure
// whether its other half follows. A move split over two reads becomes RenameFrom, with its watches
// dropped, and later RenameTo, with the folder walked afresh.
void InotifyWatcher::handle(const char* buffer, std::size_t length) {
  // Both halves of a move come with one cookie; only halves inside one read are paired here.
  std::unordered_set<std::uint32_t> arriving;
  for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
    const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
    if (ev->mask & IN_MOVED_TO) arriving.insert(ev->cookie);
    at += sizeof(inotify_event) + ev->len;
  }

  std::vector<FsEvent> out;
  std::unordered_map<std::uint32_t, std::size_t> leaving;  // cookie -> index in out
  auto root_changed = [&] { out.push_back({FsEvent::Kind::Any, {root_}, true}); };

  for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
    const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
    at += sizeof(inotify_event) + ev->len;
    // Must come before the lookup: an overflow record belongs to no watch and would be dropped
    // there. The lost events cannot be named, so the whole root is reported.
    if (ev->mask & IN_Q_OVERFLOW) {
      root_changed();
      continue;
    }
    auto folder = folders_.find(ev->wd);
    // The kernel sends this once a watch has ended, as after its folder was deleted; the number
    // must not keep its old path.
    if (ev->mask & IN_IGNORED) {
      if (folder != folders_.end()) folders_.erase(folder);
      continue;
    }
    if (folder == folders_.end()) continue;
    // The name is padded with zero bytes up to `len`, so it is read as a C string and not by its
    // length.
    std::string_view name = ev->len ? std::string_view(ev->name) : std::string_view();
    if (name.empty()) {
      // Events about a watched folder itself: its parent reports them, except for the root.
      if ((ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && folder->second == root_) root_changed();
      continue;
    }
    fs::path path = folder->second / name;
    const bool is_dir = ev->mask & IN_ISDIR;

    if (ev->mask & IN_CREATE) {
      out.push_back({FsEvent::Kind::Create, {path}, is_dir});
      // Files may have been made inside before the watch existed, hence the walk with reporting.
      if (is_dir && filter_(path)) {
        int wd = ::inotify_add_watch(inotify_fd_, path.c_str(), kMask | IN_DONT_FOLLOW);
        if (wd >= 0) {
          folders_[wd] = path;
          if (add_tree(path, true, out) == ENOSPC) root_changed();
        } else if (errno == ENOSPC) {
          root_changed();
        }
      }
    } else if (ev->mask & IN_DELETE) {
      out.push_back({FsEvent::Kind::Remove, {path}, is_dir});
    } else if (ev->mask & IN_MOVED_FROM) {
      // An index and not a pointer, since `out` may move its elements as it grows. The arrival
      // later rewrites this entry in place.
      leaving[ev->cookie] = out.size();
      out.push_back({FsEvent::Kind::RenameFrom, {path}, is_dir});
      // Left the vault: no later event may carry a path below it.
      if (is_dir && !arriving.contains(ev->cookie)) remove_tree(path);
    } else if (ev->mask & IN_MOVED_TO) {
      auto from = leaving.find(ev->cookie);
      bool add = false;
      if (from != leaving.end()) {
        FsEvent& both = out[from->second];
        // A copy, because the push_back below may reallocate `paths` and leave a reference
        // dangling.
        fs::path old = both.paths[0];
        both.kind = FsEvent::Kind::RenameBoth;
        both.paths.push_back(path);
        leaving.erase(from);
        if (is_dir) {
          // A folder watched under its old name keeps its watches unless the filter rejects the
          // new name. One that was not watched, such as a rejected name changed to an accepted
          // one, is added below like a new folder.
          if (has_watch(old)) {
            rename_tree(old, path);
            if (!filter_(path)) remove_tree(path);
          } else {
            add = filter_(path);
          }
        }
      } else {
        out.push_back({FsEvent::Kind::RenameTo, {path}, is_dir});
        add = is_dir && filter_(path);
      }
      if (add) {
        int wd = ::inotify_add_watch(inotify_fd_, path.c_str(), kMask | IN_DONT_FOLLOW);
        if (wd >= 0) {
          folders_[wd] = path;
          if (add_tree(path, true, out) == ENOSPC) root_changed();
        } else if (errno == ENOSPC) {
          root_changed();
        }
      }
    } else if (ev->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
      out.push_back({FsEvent::Kind::Modify, {path}, is_dir});
    }
  }
  // Delivered only now, because a RenameFrom may still become a RenameBoth while records are being
  // read. The callback runs on the reader thread, so a slow one delays the next read.
  for (const auto& e : out) callback_(e);
}

}  // namespace wexa
