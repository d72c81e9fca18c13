#include "vault/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "shell/parallel.h"
#include "shell/path_keys.h"
#include "shell/unique_fd.h"
#include "vault/beneath.h"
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

// The open real vault folder of a walk, and its real path: links the walk follows are opened
// by their real path below it, with no link followed on the way.
struct WalkRoot {
  int fd;
  const std::filesystem::path& real;
};

// One listed entry as both walks take it: its stat (through an inside link), whether it is a
// link and a folder, and for a link its real path below the vault. None for a dot entry, a link
// leading out and a skipped folder.
struct ListedEntry {
  struct stat st;
  bool known = false;
  bool link = false;
  bool folder = false;
  std::string target;  // a link's real path below the vault ("." for the vault itself)
};

std::optional<ListedEntry> listed_entry(int dfd, const dirent& d, const std::filesystem::path& folder,
                                        const WalkRoot& root) {
  const char* name = d.d_name;
  std::string_view view = name;
  if (view.starts_with('.')) return std::nullopt;
  ListedEntry e;
  if (d.d_type == DT_DIR) {
    // A folder, and no link, by the directory's own word: the walk needs no more of it than
    // that, and opening it checks both again.
    e.folder = true;
    if (is_skipped_folder_name(view)) return std::nullopt;
    return e;
  }
  e.known = ::fstatat(dfd, name, &e.st, AT_SYMLINK_NOFOLLOW) == 0;
  e.link = e.known && S_ISLNK(e.st.st_mode);
  if (e.link) {
    // What the link leads to is looked at by its real path, opened beneath the vault with no
    // link followed: re-aimed out since its path was resolved, it is passed over.
    auto real = canonical_path(folder / view);
    if (!real || !is_same_or_under(*real, root.real)) return std::nullopt;
    e.target = real->lexically_relative(root.real).native();
    if (e.target.empty()) e.target = ".";
    UniqueFd at(open_below_without_links(root.fd, e.target.c_str(), O_PATH));
    if (at.get() < 0) return std::nullopt;
    e.known = ::fstat(at.get(), &e.st) == 0;
  }
  e.folder = e.known && S_ISDIR(e.st.st_mode);
  if (e.folder && is_skipped_folder_name(view)) return std::nullopt;
  return e;
}

// The folder of a listed entry, opened so that what was checked is what is read: a folder by
// its name with no link followed, a link by its real path below the vault.
int open_listed_folder(int dfd, const char* name, const ListedEntry& entry, const WalkRoot& root) {
  if (entry.link) return open_below_without_links(root.fd, entry.target.c_str(), O_RDONLY | O_DIRECTORY);
  return ::openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The vault opened for a walk of `folder`, and the walk's own folder: its real path in the
// vault, opened beneath it.
struct OpenedWalk {
  UniqueFd root;
  UniqueFd top;
  std::string real;  // the folder's real path below the vault ("." for the vault)
};

std::optional<OpenedWalk> open_walk_root(const std::filesystem::path& real_vault, const std::filesystem::path& folder) {
  OpenedWalk out;
  out.root = UniqueFd(::open(real_vault.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (out.root.get() < 0) return std::nullopt;
  auto real = canonical_path(folder);
  if (!real || !is_same_or_under(*real, real_vault)) return std::nullopt;
  out.real = real->lexically_relative(real_vault).native();
  if (out.real.empty()) out.real = ".";
  out.top = UniqueFd(open_below_without_links(out.root.get(), out.real.c_str(), O_RDONLY | O_DIRECTORY));
  if (out.top.get() < 0) return std::nullopt;
  return out;
}

// Walks the open folder `fd` (taken over and closed here).
void walk(int fd, const WalkRoot& root, const std::filesystem::path& folder, const std::string& rel_prefix,
          WalkGuard& guard, const std::function<void(const TreeFile&)>& visit,
          const std::function<void(const std::filesystem::path&)>& past_bound) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const int dfd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    auto entry = listed_entry(dfd, *d, folder, root);
    if (!entry) continue;
    if (entry->folder) {
      int child = open_listed_folder(dfd, d->d_name, *entry, root);
      if (child < 0) continue;
      auto id = folder_id(child);
      if (!id) {
        ::close(child);
        continue;
      }
      WalkStep step(guard, *id);
      if (!step) {
        if (past_bound && guard.at_bound()) past_bound(folder / name);
        ::close(child);
        continue;
      }
      walk(child, root, folder / name, rel_prefix + std::string(name) + "/", guard, visit, past_bound);
      continue;
    }
    visit(TreeFile{dfd, name, folder, rel_prefix, entry->known ? &entry->st : nullptr, entry->link});
  }
  ::closedir(dir);
}

// Calls `take` with each entry of the open folder `fd`, in directory order. The entries are
// read in blocks into a buffer on the stack: a listing allocated per folder (as opendir makes)
// costs, in a large allocation, many times the reading of a small folder.
template <class Take>
void each_folder_entry(int fd, Take&& take) {
  alignas(dirent) char buffer[32768];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // The records are dirent64, which is dirent on a 64-bit system, as readdir answers them.
    static_assert(sizeof(dirent) == sizeof(dirent64) && sizeof(ino_t) == 8);
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const dirent*>(buffer + at);
      at += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      take(*d);
    }
  }
}

// One folder of the parallel walk: its entries in directory order, files and the folders below.
struct FolderNode {
  std::shared_ptr<const std::filesystem::path> folder;
  std::string rel_prefix;  // below the walk's folder, each part followed by '/'
  std::string real;        // its real path below the vault, opened with no link followed
  // The listed folder above it, kept open until this one is opened by its name there; none for
  // the walk's own folder and a folder reached through a link, opened by `real`.
  std::shared_ptr<UniqueFd> above;
  std::string name;
  // The folder above, for the cycle check: a pointer up rather than a copy of the path's ids,
  // so a deep chain costs memory in step with its depth. `id` is known once it is listed.
  const FolderNode* parent = nullptr;
  std::size_t depth = 0;
  FolderId id;
  std::vector<std::variant<WalkedFile, std::unique_ptr<FolderNode>>> items;
};

bool on_path_above(const FolderNode& node, FolderId id) {
  for (const FolderNode* at = node.parent; at != nullptr; at = at->parent)
    if (at->id == id) return true;
  return false;
}

// Lists `node`, opened by its name in the open folder above it with no link followed (or, from
// the vault, by its real path below it with none followed on the way), so a folder swapped for a
// link since it was listed is not entered; the folders found are handed to `more` before their
// own listing starts. The folder stays open in `kept` when it holds files, and for its folders
// until each is opened.
void list_folder(const WalkRoot& root, FolderNode& node, const std::function<void(FolderNode&)>& more,
                 std::shared_ptr<UniqueFd>& kept) {
  const int fd = node.above ? ::openat(node.above->get(), node.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : open_below_without_links(root.fd, node.real.c_str(), O_RDONLY | O_DIRECTORY);
  node.above.reset();
  if (fd < 0) return;
  auto id = folder_id(fd);
  if (!id || on_path_above(node, *id)) {
    ::close(fd);
    return;
  }
  node.id = *id;
  auto open = std::make_shared<UniqueFd>(fd);
  bool files = false;
  each_folder_entry(fd, [&](const dirent& d) {
    std::string_view name = d.d_name;
    auto entry = listed_entry(fd, d, *node.folder, root);
    if (!entry) return;
    if (entry->folder) {
      if (node.depth >= kMaxFolderDepth) return;
      auto child = std::make_unique<FolderNode>();
      child->folder = std::make_shared<const std::filesystem::path>(*node.folder / name);
      child->rel_prefix = node.rel_prefix + std::string(name) + "/";
      child->real = entry->link ? std::move(entry->target) : node.real == "." ? std::string(name) : node.real + "/" + std::string(name);
      if (!entry->link) {
        child->above = open;
        child->name = name;
      }
      child->parent = &node;
      child->depth = node.depth + 1;
      node.items.emplace_back(std::move(child));
      return;
    }
    WalkedFile file;
    file.folder = node.folder;
    file.rel = node.rel_prefix + std::string(name);
    file.name_at = node.rel_prefix.size();
    if (entry->known) file.stat = entry->st;
    file.link = entry->link;
    node.items.emplace_back(std::move(file));
    files = true;
  });
  if (files) kept = open;
  open.reset();
  for (auto& item : node.items)
    if (auto* child = std::get_if<std::unique_ptr<FolderNode>>(&item)) more(**child);
}

void flatten(FolderNode& node, std::vector<WalkedFile>& out) {
  for (auto& item : node.items) {
    if (auto* file = std::get_if<WalkedFile>(&item)) out.push_back(std::move(*file));
    else flatten(*std::get<std::unique_ptr<FolderNode>>(item), out);
  }
}

}  // namespace

WalkedKind walked_kind(const std::filesystem::path& entry, const std::filesystem::path& vault) {
  struct stat st;
  if (::lstat(entry.c_str(), &st) != 0) return WalkedKind::passed_over;
  if (S_ISLNK(st.st_mode) && (!leads_inside(entry, vault) || ::stat(entry.c_str(), &st) != 0))
    return WalkedKind::passed_over;
  return S_ISDIR(st.st_mode) ? WalkedKind::folder : WalkedKind::other;
}

std::vector<WalkedFile> collect_vault_tree(const std::filesystem::path& vault, const std::filesystem::path& folder,
                                           const FileVisit& each) {
  auto real_vault = canonical_path(vault);
  if (!real_vault) return {};
  auto opened = open_walk_root(*real_vault, folder);
  if (!opened) return {};
  const WalkRoot walk_root{opened->root.get(), *real_vault};
  FolderNode root;
  root.folder = std::make_shared<const std::filesystem::path>(folder);
  root.real = opened->real;

  // Two kinds of work wait on one stack: a folder to list, and a run of a listed folder's files
  // to visit with the folder open. A folder's runs go on after its folders, so they are taken
  // first: few folders stay open, and the listing stays close to depth first.
  struct Job {
    FolderNode* node;
    std::shared_ptr<UniqueFd> open;  // set for a run of files
    std::size_t begin = 0, end = 0;      // the run's items of `node`
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Job> waiting{{&root, nullptr}};
  std::size_t busy = 0;
  // A listing or a visit that throws stops the walk; the first exception is thrown here once all have ended.
  std::exception_ptr failure;
  // More threads than cores: a cold read waits on the disk, and the others list and read meanwhile.
  const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  // Runs of about equal work, so one thread that meets a folder of long files does not hold the
  // rest back: a file's bytes, up to 1 MiB, and its open counted as a few KiB.
  auto runs_of = [&](FolderNode& node, std::shared_ptr<UniqueFd> open, std::vector<Job>& out) {
    constexpr std::size_t kOpenCost = 4096;
    constexpr std::size_t kRunCost = 256 * 1024;
    std::size_t begin = 0, cost = 0;
    for (std::size_t i = 0; i < node.items.size(); ++i) {
      const auto* file = std::get_if<WalkedFile>(&node.items[i]);
      if (file == nullptr) continue;
      const std::size_t size = file->stat ? static_cast<std::size_t>(std::max<off_t>(0, file->stat->st_size)) : 0;
      cost += std::min<std::size_t>(size, 1048576) + kOpenCost;
      if (cost >= kRunCost) {
        out.push_back({&node, open, begin, i + 1});
        begin = i + 1;
        cost = 0;
      }
    }
    if (begin < node.items.size()) out.push_back({&node, open, begin, node.items.size()});
  };
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !waiting.empty() || busy == 0 || failure; });
      if (waiting.empty() || failure) return;
      Job job = std::move(waiting.back());
      waiting.pop_back();
      ++busy;
      lock.unlock();
      std::vector<Job> found;
      std::exception_ptr thrown;
      try {
        if (job.open) {
          for (std::size_t i = job.begin; i < job.end; ++i)
            if (auto* file = std::get_if<WalkedFile>(&job.node->items[i])) file->mark = each(job.open->get(), *file);
          job.open.reset();
        } else {
          std::shared_ptr<UniqueFd> kept;
          list_folder(walk_root, *job.node, [&](FolderNode& child) { found.push_back({&child, nullptr}); }, kept);
          std::reverse(found.begin(), found.end());
          if (kept && each) runs_of(*job.node, std::move(kept), found);
        }
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown && !failure) failure = thrown;
      const bool more = !found.empty();
      for (auto& f : found) waiting.push_back(std::move(f));
      --busy;
      if (more || busy == 0 || failure) changed.notify_all();
    }
  };
  run_alongside(threads - 1, work);
  waiting.clear();
  if (failure) std::rethrow_exception(failure);
  std::vector<WalkedFile> out;
  flatten(root, out);
  return out;
}

void walk_vault_tree(const std::filesystem::path& vault, const std::filesystem::path& folder,
                     const std::string& rel_prefix, const std::function<void(const TreeFile&)>& visit,
                     const std::function<void(const std::filesystem::path&)>& past_bound) {
  auto real_vault = canonical_path(vault);
  if (!real_vault) return;
  auto opened = open_walk_root(*real_vault, folder);
  if (!opened) return;
  auto id = folder_id(opened->top.get());
  if (!id) return;
  WalkGuard guard;
  WalkStep step(guard, *id);
  walk(opened->top.release(), WalkRoot{opened->root.get(), *real_vault}, folder, rel_prefix, guard, visit, past_bound);
}

}  // namespace wexa
