#include "vault/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "shell/parallel.h"
#include "shell/path_keys.h"
#include "vault/folder_names.h"
#include "vault/gate.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEscapes = "path escapes vault";

// glibc 2.36 has no wrapper for openat2.
int openat2_raw(int dir, const char* path, int flags, mode_t mode,
                std::uint64_t resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS) {
  struct open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = resolve;
  int fd;
  do fd = static_cast<int>(::syscall(SYS_openat2, dir, path, &how, sizeof how));
  while (fd < 0 && errno == EAGAIN);
  // A kernel (or sandbox) without openat2: the open still goes relative to the checked folder.
  if (fd < 0 && errno == ENOSYS) fd = ::openat(dir, path, flags | O_CLOEXEC, mode);
  return fd;
}

// The narrowest folder of the open project holding `canonical`, and the path below it.
std::optional<std::pair<fs::path, fs::path>> root_and_rest(const fs::path& canonical) {
  auto open = open_project();
  if (!open) return std::nullopt;
  std::optional<fs::path> best;
  for (const auto* root : {&open->vault, open->root ? &*open->root : nullptr}) {
    if (root == nullptr || !is_same_or_under(canonical, *root)) continue;
    if (!best || root->native().size() > best->native().size()) best = *root;
  }
  if (!best) return std::nullopt;
  fs::path rest = canonical.lexically_relative(*best);
  if (rest.empty() || rest == ".") rest = ".";
  return std::pair{*best, rest};
}

std::expected<UniqueFd, IoError> open_root(const fs::path& root) {
  int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error_from(errno));
  return UniqueFd(fd);
}

}  // namespace

int open_below_without_links(int dir, const char* rest, int flags) {
  int fd = openat2_raw(dir, rest, flags, 0, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
  // Without openat2 the fallback above resolves links on the way; the last part at least is not one.
  if (fd < 0 && errno == ENOSYS) fd = ::openat(dir, rest, flags | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

namespace {

// Folders below the walks' depth are left: what removes here are copies the walks' bound keeps
// shallower, and the stack stays bounded whatever a folder grew into meanwhile.
void remove_tree_at(int folder_fd, const std::string& name, std::size_t depth) {
  if (::unlinkat(folder_fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  if (depth > kMaxFolderDepth) return;
  UniqueFd sub(::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (sub.get() < 0) return;
  if (auto names = names_in(sub.get()))
    for (const auto& entry : *names) remove_tree_at(sub.get(), entry, depth + 1);
  ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void remove_tree_at(int folder_fd, const std::string& name) { remove_tree_at(folder_fd, name, 0); }

bool leads_out(const IoError& error) { return error.code == EXDEV || error.code == ELOOP; }

std::expected<UniqueFd, IoError> open_beneath(const fs::path& canonical, int flags, mode_t mode) {
  auto where = root_and_rest(canonical);
  if (!where) return std::unexpected(io_error_from(EXDEV));
  auto root = open_root(where->first);
  if (!root) return root;
  int fd = openat2_raw(root->get(), where->second.c_str(), flags, mode);
  if (fd < 0) return std::unexpected(io_error_from(errno));
  return UniqueFd(fd);
}

std::expected<UniqueFd, IoError> open_folder_beneath(const fs::path& folder, bool make_missing) {
  auto where = root_and_rest(folder);
  if (!where) return std::unexpected(io_error_from(EXDEV));
  auto root = open_root(where->first);
  if (!root) return root;
  if (!make_missing) {
    int fd = openat2_raw(root->get(), where->second.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return std::unexpected(io_error_from(errno));
    return UniqueFd(fd);
  }
  // One part at a time, each made and opened beneath the one before: a part swapped for a link
  // meanwhile is refused rather than followed.
  int start = openat2_raw(root->get(), ".", O_RDONLY | O_DIRECTORY, 0);
  if (start < 0) return std::unexpected(io_error_from(errno));
  UniqueFd current(start);
  for (const auto& part : where->second) {
    if (part.empty() || part == ".") continue;
    if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
      return std::unexpected(io_error_from(errno));
    int next = openat2_raw(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (next < 0) return std::unexpected(io_error_from(errno));
    current = UniqueFd(next);
  }
  return current;
}

std::expected<UniqueFd, IoError> open_parent_beneath(const fs::path& canonical, bool make_missing) {
  auto where = root_and_rest(canonical);
  if (!where || where->second == ".") return std::unexpected(io_error_from(EXDEV));
  return open_folder_beneath(canonical.parent_path(), make_missing);
}

std::expected<std::string, std::string> read_open_file(int fd, std::size_t limit) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(system_error_text(EISDIR));
    return std::unexpected(std::string("not a file"));
  }
  std::string out;
  if (st.st_size > 0) out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limit));
  char buf[65536];
  while (out.size() < limit) {
    ssize_t got = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(system_error_text(errno));
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return out;
}

std::expected<std::string, std::string> read_beneath(const fs::path& canonical, std::size_t limit) {
  auto fd = open_beneath(canonical, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::unexpected(leads_out(fd.error()) ? std::string(kEscapes) : fd.error().text);
  return read_open_file(fd->get(), limit);
}

std::expected<std::string_view, int> read_walked_file(int folder_fd, const char* name, const struct stat& walked,
                                                      bool link, std::size_t limit, std::string& buffer) {
  // An entry that was no link is opened as one that is still none: swapped for a link since,
  // it is refused. A link the walk followed (and checked inside) must still lead to the file it
  // met there, or it is refused too.
  UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link ? 0 : O_NOFOLLOW)));
  if (fd.get() < 0) return std::unexpected(errno);
  if (link) {
    struct stat now;
    if (::fstat(fd.get(), &now) != 0) return std::unexpected(errno);
    if (now.st_dev != walked.st_dev || now.st_ino != walked.st_ino) return std::unexpected(EXDEV);
  }
  const auto size = static_cast<std::size_t>(std::max<off_t>(0, walked.st_size));
  // One byte past the size shows a file that grew since the walk.
  const std::size_t want = std::min(limit, size + 1);
  if (buffer.size() < want) buffer.resize(want);
  std::size_t got = 0;
  while (got < limit) {
    if (got == buffer.size()) buffer.resize(std::min(limit, std::max<std::size_t>(buffer.size() * 2, 65536)));
    const std::size_t asked = std::min(buffer.size(), limit) - got;
    const ssize_t n = ::read(fd.get(), buffer.data() + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    // A short read of a regular file past its known size is its end; before that, a file that
    // shrank (or a file system that answers in parts) is asked again.
    if (static_cast<std::size_t>(n) < asked && got >= size) break;
  }
  return std::string_view(buffer.data(), got);
}

std::expected<bool, IoError> write_beneath(const fs::path& canonical, std::string_view bytes,
                                           const WriteOptions& options, bool make_missing) {
  auto folder = open_parent_beneath(canonical, make_missing);
  if (!folder) return std::unexpected(folder.error());
  return write_file_atomic_at(folder->get(), canonical.filename().native(), canonical, bytes, options);
}

BatchOutcome write_batch_beneath(const std::vector<BatchFile>& files, const WriteOptions& options) {
  constexpr std::size_t kRun = 48;
  BatchOutcome outcome;
  for (std::size_t start = 0; start < files.size();) {
    // A run ends before a file it already holds (two notes can be one file through a link): the
    // second write must see the first one's bytes, as one after another it would.
    std::vector<std::size_t> folder_of;  // per file of the run, its index in `folders`
    std::vector<UniqueFd> folders;
    std::vector<fs::path> folder_paths;
    std::vector<const fs::path*> seen;
    std::optional<IoError> open_failure;
    std::size_t end = start;
    for (; end < files.size() && end - start < kRun; ++end) {
      const fs::path& path = files[end].canonical;
      if (std::any_of(seen.begin(), seen.end(), [&](const fs::path* p) { return *p == path; })) break;
      const fs::path parent = path.parent_path();
      auto known = std::find(folder_paths.begin(), folder_paths.end(), parent);
      if (known == folder_paths.end()) {
        auto opened = open_parent_beneath(path);
        if (!opened) {
          open_failure = opened.error();
          break;
        }
        folders.push_back(std::move(*opened));
        folder_paths.push_back(parent);
        known = folder_paths.end() - 1;
      }
      folder_of.push_back(static_cast<std::size_t>(known - folder_paths.begin()));
      seen.push_back(&path);
    }
    // Fill and sync every temp file of the run at once: the syncs wait on the disk, not the CPU.
    std::vector<std::optional<std::expected<PreparedWrite, IoError>>> prepared(end - start);
    for_each_index(
        end - start,
        [&](std::size_t i) {
          const BatchFile& file = files[start + i];
          prepared[i] = prepare_atomic_write_at(folders[folder_of[i]].get(), file.canonical.filename().native(),
                                                file.canonical, file.bytes, options);
        },
        /*per_thread=*/4);
    std::vector<bool> renamed_in(folders.size(), false);
    std::optional<IoError> failure;
    std::size_t i = 0;
    for (; i < prepared.size(); ++i) {
      auto& step = *prepared[i];
      if (!step) {
        failure = step.error();
        break;
      }
      if (!step->changes()) {
        outcome.fates.push_back(BatchFate::AlreadyHeld);
        continue;
      }
      const auto& read = files[start + i].read;
      std::expected<bool, IoError> done = true;
      if (read) done = finish_atomic_write_if_holds(*step, *read);
      else if (auto renamed = finish_atomic_write(*step); !renamed) done = std::unexpected(renamed.error());
      if (!done && is_locked_by_another(done.error())) {
        outcome.fates.push_back(BatchFate::Locked);
        continue;
      }
      if (!done) {
        failure = done.error();
        break;
      }
      outcome.fates.push_back(*done ? BatchFate::Written : BatchFate::Changed);
      if (*done) renamed_in[folder_of[i]] = true;
    }
    if (failure) {
      for (std::size_t j = i + 1; j < prepared.size(); ++j)
        if (*prepared[j]) discard_atomic_write(**prepared[j]);
    }
    // Makes the new names durable; a folder that cannot be synced (some file systems refuse)
    // leaves the writes done, as for a single write.
    for (std::size_t f = 0; f < folders.size(); ++f)
      if (renamed_in[f]) ::fsync(folders[f].get());
    if (failure || open_failure) {
      outcome.error = failure ? failure : open_failure;
      return outcome;
    }
    start = end;
  }
  return outcome;
}

std::expected<void, IoError> create_beneath(const fs::path& canonical, std::string_view bytes,
                                            const WriteOptions& options) {
  auto folder = open_parent_beneath(canonical, /*make_missing=*/true);
  if (!folder) return std::unexpected(folder.error());
  return create_file_atomic_at(folder->get(), canonical.filename().native(), canonical, bytes, options);
}

std::expected<void, IoError> rename_beneath(const fs::path& from, const fs::path& to, bool noted) {
  auto from_dir = open_parent_beneath(from);
  if (!from_dir) return std::unexpected(from_dir.error());
  auto to_dir = open_parent_beneath(to);
  if (!to_dir) return std::unexpected(to_dir.error());
  const std::string from_name = from.filename().native();
  const std::string to_name = to.filename().native();
  if (noted) return rename_noted_noreplace_at(from_dir->get(), from_name.c_str(), from, to_dir->get(), to_name.c_str(), to);
  return rename_noreplace_at(from_dir->get(), from_name.c_str(), to_dir->get(), to_name.c_str());
}

}  // namespace wexa
