#include "vault/move_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <system_error>
#include <vector>

#include "shell/atomic_write.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/entry_names.h"
#include "vault/folder_names.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/rename.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_path(const fs::path& a, const fs::path& b) { return path_key(a) == path_key(b); }

// Copies and moves never make a folder deeper than the walks go: what lay below could not be
// listed, searched or watched.
constexpr const char* kTooDeepToCopy = "this folder nests too deeply to copy (over 256 folders deep)";
constexpr const char* kTooDeepToMove = "this would nest folders too deeply (over 256 folders deep)";
static_assert(kMaxFolderDepth == 256, "the sentences name the depth");

// How many folders deep `path` lies below `root` (0 for the root itself).
std::size_t depth_below(const fs::path& root, const fs::path& path) {
  std::size_t depth = 0;
  for (const auto& part : path.lexically_relative(root))
    if (!part.empty() && part != ".") ++depth;
  return depth;
}

// Whether the open folder `fd` holds folders nested more than `levels` deep below it. Links are
// not followed: a move carries them as they are. The look goes no deeper than `levels` + 1.
bool nests_deeper_than(int fd, std::size_t levels) {
  auto names = names_in(fd);
  if (!names) return false;
  for (const auto& name : *names) {
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (levels == 0) return true;
    UniqueFd sub(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() >= 0 && nests_deeper_than(sub.get(), levels - 1)) return true;
  }
  return false;
}

// Whether `folder` moved into `dest` would put a folder past the walks' depth.
bool move_nests_too_deep(std::string_view vault, const fs::path& folder, const fs::path& dest) {
  auto root = canonical_path(fs::path(std::string(vault)));
  if (!root) return false;
  const std::size_t at = depth_below(*root, dest) + 1;
  if (at > kMaxFolderDepth) return true;
  auto opened = open_folder_beneath(folder);
  return opened && nests_deeper_than(opened->get(), kMaxFolderDepth - at);
}

// Whether a file moved into `dest` would lie in a folder past the walks' depth.
bool file_move_too_deep(std::string_view vault, const fs::path& dest) {
  auto root = canonical_path(fs::path(std::string(vault)));
  return root && depth_below(*root, dest) > kMaxFolderDepth;
}

fs::path confine(std::string_view vault, const fs::path& path, std::string& error) {
  auto got = confine_to_vault(fs::path(std::string(vault)), path);
  if (!got) {
    error = got.error();
    return {};
  }
  return *got;
}

// note_target_path: stem.ext, "stem 1.ext", "stem 2.ext" ...; without an extension, no dot.
std::function<fs::path(std::size_t)> target_series(const fs::path& dir, const std::string& stem,
                                                   const std::string& ext) {
  return [=](std::size_t n) {
    std::string name = n == 0 ? stem : stem + " " + std::to_string(n);
    if (!ext.empty()) name += "." + ext;
    return dir / name;
  };
}

bool is_free(const fs::path& candidate) { return !entry_exists(candidate); }

// Moves `from` to the first free name of the series; answers where it went.
std::expected<fs::path, std::string> move_to_free_name(const fs::path& from, const std::string& stem,
                                                       const std::function<fs::path(std::size_t)>& series) {
  return claim_free_name(
      stem, series, is_free, [&](const fs::path& to) { return rename_beneath(from, to, /*noted=*/false); },
      [&](const IoError& error, const fs::path&) { return io_error_text(error, from); });
}

std::expected<void, IoError> write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(io_error_from(n < 0 ? errno : EIO));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// A folder being copied: its descriptor and the path its errors are worded with. Entries are
// opened by name relative to the descriptor, never by path, so a folder swapped for a link in
// the middle of a copy cannot send the copy's reads or writes out of the vault.
struct FolderAt {
  int fd;
  fs::path shown;
};

// Copies the regular file `in` (already open) to a new file `name` under `to`.
std::expected<void, std::string> copy_open_file(int in, const struct stat& st, const FolderAt& to,
                                                const std::string& name, const fs::path& from_shown,
                                                std::vector<char>& buffer) {
  const fs::path to_shown = to.shown / name;
  UniqueFd out(::openat(to.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
  if (out.get() < 0) return std::unexpected(io_error_text(io_error_from(errno), to_shown));
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(io_error_text(io_error_from(errno), from_shown));
    if (got == 0) break;
    if (auto written = write_all(out.get(), buffer.data(), static_cast<std::size_t>(got)); !written)
      return std::unexpected(io_error_text(written.error(), to_shown));
  }
  if (::close(out.release()) != 0) return std::unexpected(io_error_text(io_error_from(errno), to_shown));
  return {};
}

// Copies `in` if it is a regular file; "not a file" for anything else.
std::expected<void, std::string> copy_if_file(UniqueFd in, const FolderAt& to, const std::string& name,
                                              const fs::path& from_shown, std::vector<char>& buffer) {
  struct stat st;
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected("not a file");
  return copy_open_file(in.get(), st, to, name, from_shown, buffer);
}

// Makes under `to` a link with the same target text as the link `name` under `from`.
std::expected<void, std::string> copy_link(const FolderAt& from, const FolderAt& to, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  ssize_t n = ::readlinkat(from.fd, name.c_str(), text.data(), text.size());
  if (n < 0) return std::unexpected(io_error_text(io_error_from(errno), from.shown / name));
  text.resize(static_cast<std::size_t>(n));
  if (::symlinkat(text.c_str(), to.fd, name.c_str()) != 0)
    return std::unexpected(io_error_text(io_error_from(errno), to.shown / name));
  return {};
}

// `vault` is canonical; none: no link counts as inside. `depth` is how deep `to` lies below the
// vault; no folder is made past kMaxFolderDepth.
std::expected<void, std::string> copy_contents(const FolderAt& from, const FolderAt& to,
                                               const std::optional<fs::path>& vault, std::size_t depth,
                                               std::vector<char>& buffer) {
  auto names = names_in(from.fd);
  if (!names) return std::unexpected(io_error_text(names.error(), from.shown));
  for (const auto& name : *names) {
    const fs::path from_shown = from.shown / name;
    const fs::path to_shown = to.shown / name;
    struct stat st;
    if (::fstatat(from.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return std::unexpected(io_error_text(io_error_from(errno), from_shown));
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kMaxFolderDepth) return std::unexpected(kTooDeepToCopy);
      if (::mkdirat(to.fd, name.c_str(), 0777) != 0) return std::unexpected(io_error_text(io_error_from(errno), to_shown));
      UniqueFd sub_from(::openat(from.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub_from.get() < 0) return std::unexpected(io_error_text(io_error_from(errno), from_shown));
      UniqueFd sub_to(::openat(to.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub_to.get() < 0) return std::unexpected(io_error_text(io_error_from(errno), to_shown));
      if (auto copied = copy_contents({sub_from.get(), from_shown}, {sub_to.get(), to_shown}, vault, depth + 1, buffer); !copied)
        return copied;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat target_st;
      // A dangling link has nothing to copy: the copy fails, as for any unreadable entry.
      if (::fstatat(from.fd, name.c_str(), &target_st, 0) != 0)
        return std::unexpected(io_error_text(io_error_from(errno), from_shown));
      // Read as a file a folder link would fail every such copy; walked, a link back up never
      // ends. A link leading out of the vault stays a link: its target's bytes are not ours.
      auto real = canonical_path(from_shown);
      if (S_ISDIR(target_st.st_mode) || !real || !vault || !is_same_or_under(*real, *vault)) {
        if (auto linked = copy_link(from, to, name); !linked) return linked;
        continue;
      }
      // The link's target is read beneath the project, so a link re-aimed out since the check
      // is refused rather than followed.
      auto in = open_beneath(*real, O_RDONLY | O_NONBLOCK);
      if (!in) return std::unexpected(leads_out(in.error()) ? "path escapes vault" : io_error_text(in.error(), from_shown));
      if (auto copied = copy_if_file(std::move(*in), to, name, from_shown, buffer); !copied) return copied;
      continue;
    }
    // O_NONBLOCK: a pipe among the files must fail the copy, not hang it.
    UniqueFd in(::openat(from.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) return std::unexpected(io_error_text(io_error_from(errno), from_shown));
    if (auto copied = copy_if_file(std::move(in), to, name, from_shown, buffer); !copied) return copied;
  }
  return {};
}

// Copies `source` into a new folder under the first free name of the series; a failed copy is
// removed whole. Answers the new folder.
std::expected<fs::path, std::string> copy_to_free_name(std::string_view vault, const fs::path& source,
                                                       const std::string& stem,
                                                       const std::function<fs::path(std::size_t)>& series) {
  auto root = canonical_path(fs::path(std::string(vault)));
  if (!root) return std::unexpected(root.error());
  const std::size_t depth = depth_below(*root, series(0));
  if (depth > kMaxFolderDepth) return std::unexpected(kTooDeepToCopy);
  auto from = open_folder_beneath(source);
  if (!from) return std::unexpected(leads_out(from.error()) ? "path escapes vault" : io_error_text(from.error(), source));
  auto parent = open_parent_beneath(series(0));
  if (!parent) return std::unexpected(io_error_text(parent.error(), series(0).parent_path()));
  const int parent_fd = parent->get();
  auto target = claim_free_name(
      stem, series, is_free,
      [&](const fs::path& at) -> std::expected<void, IoError> {
        if (::mkdirat(parent_fd, at.filename().c_str(), 0777) != 0) return std::unexpected(io_error_from(errno));
        return {};
      },
      [](const IoError& error, const fs::path& at) { return io_error_text(error, at); });
  if (!target) return target;
  UniqueFd to(::openat(parent_fd, target->filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  std::expected<void, std::string> copied =
      to.get() < 0 ? std::unexpected(io_error_text(io_error_from(errno), *target)) : std::expected<void, std::string>{};
  std::vector<char> buffer(kCopyChunk);
  if (copied) copied = copy_contents({from->get(), source}, {to.get(), *target}, *root, depth, buffer);
  if (!copied) {
    // Removed relative to the folder it was made in: the same folder, wherever it now is.
    remove_tree_at(parent_fd, target->filename().native());
    return std::unexpected(copied.error());
  }
  return target;
}

// page_folder_guard: none for a plain note, the page's folder when it goes with the page, or
// the sentence that refuses.
std::expected<std::optional<fs::path>, std::string> page_folder_guard(std::string_view vault, const fs::path& page,
                                                                      std::string_view verb) {
  if (!equals_ascii_nocase(stem_text(page), "index")) return std::nullopt;
  if (!page.has_parent_path()) return std::unexpected("no parent directory");
  fs::path folder = page.parent_path();
  auto root = canonical_path(fs::path(std::string(vault)));
  if (!root) return std::unexpected(root.error());
  if (auto canon = canonical_path(folder); canon && same_path(*canon, *root))
    return std::unexpected("this index page is named by the content folder itself, which cannot be " +
                           std::string(verb) + " from here");
  if (auto others = count_other_pages(*root, folder, page); others > 0)
    return std::unexpected(other_pages_sentence(others, "be " + std::string(verb) + " with it"));
  return folder;
}

// The stem and extension a note's copy or move is named by ("md" when it has none).
std::pair<std::string, std::string> note_name_parts(const fs::path& note) {
  std::string ext = extension_text(note);
  return {stem_text(note), ext.empty() ? "md" : ext};
}

}  // namespace

Result move_note(std::string_view vault, std::string_view path, std::string_view dest_dir) {
  std::string error;
  fs::path note = confine(vault, std::string(path), error);
  if (!error.empty()) return fail(error);
  if (!is_markdown_path(note)) return fail("not a markdown file");
  fs::path dest = confine(vault, std::string(dest_dir), error);
  if (!error.empty()) return fail(error);
  if (!is_folder(dest)) return fail("not a folder");
  auto guard = page_folder_guard(vault, note, "moved");
  if (!guard) return fail(guard.error());

  if (!*guard) {
    if (same_path(note.parent_path(), dest)) return json(path_display(note));
    if (file_move_too_deep(vault, dest)) return fail(kTooDeepToMove);
    auto [stem, ext] = note_name_parts(note);
    auto moved = move_to_free_name(note, stem, target_series(dest, stem, ext));
    if (!moved) return fail(moved.error());
    return json(path_display(*moved));
  }
  const fs::path& folder = **guard;
  if (same_path(folder.parent_path(), dest)) return json(path_display(note));
  if (is_same_or_under(dest, folder)) return fail("a page's folder cannot be moved into itself");
  std::string name = name_text(folder);
  if (name.empty()) return fail("unreadable folder name");
  if (move_nests_too_deep(vault, folder, dest)) return fail(kTooDeepToMove);
  auto moved = move_to_free_name(folder, name, target_series(dest, name, ""));
  if (!moved) return fail(moved.error());
  return json(path_display(*moved / note.filename()));
}

Result move_folder(std::string_view vault, std::string_view path, std::string_view dest_dir) {
  std::string error;
  fs::path folder = confine(vault, std::string(path), error);
  if (!error.empty()) return fail(error);
  if (!is_folder(folder)) return fail("not a folder");
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  if (same_path(folder, *root)) return fail("cannot move the content folder itself");
  fs::path dest = confine(vault, std::string(dest_dir), error);
  if (!error.empty()) return fail(error);
  if (!is_folder(dest)) return fail("not a folder");
  if (is_same_or_under(dest, folder)) return fail("a folder cannot be moved into itself");
  if (same_path(folder.parent_path(), dest)) return json(path_display(folder));
  std::string name = name_text(folder);
  if (name.empty()) return fail("unreadable folder name");
  if (move_nests_too_deep(vault, folder, dest)) return fail(kTooDeepToMove);
  auto moved = move_to_free_name(folder, name, target_series(dest, name, ""));
  if (!moved) return fail(moved.error());
  return json(path_display(*moved));
}

Result move_file(std::string_view vault, std::string_view path, std::string_view dest_dir) {
  std::string error;
  fs::path file = confine(vault, std::string(path), error);
  if (!error.empty()) return fail(error);
  if (!is_plain_file(file)) return fail("not a file");
  fs::path dest = confine(vault, std::string(dest_dir), error);
  if (!error.empty()) return fail(error);
  if (!is_folder(dest)) return fail("not a folder");
  if (same_path(file.parent_path(), dest)) return json(path_display(file));
  if (file_move_too_deep(vault, dest)) return fail(kTooDeepToMove);
  std::string stem = stem_text(file);
  auto moved = move_to_free_name(file, stem, target_series(dest, stem, extension_text(file)));
  if (!moved) return fail(moved.error());
  return json(path_display(*moved));
}

Result duplicate_note(std::string_view vault, std::string_view path) {
  std::string error;
  fs::path note = confine(vault, std::string(path), error);
  if (!error.empty()) return fail(error);
  if (!is_markdown_path(note)) return fail("not a markdown file");
  auto guard = page_folder_guard(vault, note, "copied");
  if (!guard) return fail(guard.error());

  if (*guard) {
    const fs::path& folder = **guard;
    if (!folder.has_parent_path() || same_path(folder.parent_path(), folder)) return fail("no grandparent directory");
    std::string name = name_text(folder);
    if (name.empty()) return fail("unreadable folder name");
    auto copy = copy_to_free_name(vault, folder, name, target_series(folder.parent_path(), name, ""));
    if (!copy) return fail(copy.error());
    return json(path_display(*copy / note.filename()));
  }
  if (!note.has_parent_path()) return fail("no parent directory");
  auto bytes = read_beneath(note, std::numeric_limits<std::size_t>::max());
  if (!bytes) return fail(bytes.error());
  auto [stem, ext] = note_name_parts(note);
  // Not recorded: a copy is a new file like any other program's, reported by the watcher.
  auto copy = claim_free_name(
      stem, target_series(note.parent_path(), stem, ext), is_free,
      [&](const fs::path& to) { return create_beneath(to, *bytes, WriteOptions{.record = false}); },
      [](const IoError& e, const fs::path& at) { return io_error_text(e, at); });
  if (!copy) return fail(copy.error());
  return json(path_display(*copy));
}

Result duplicate_folder(std::string_view vault, std::string_view path) {
  std::string error;
  fs::path folder = confine(vault, std::string(path), error);
  if (!error.empty()) return fail(error);
  if (!is_folder(folder)) return fail("not a folder");
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  if (same_path(folder, *root)) return fail("cannot copy the content folder itself");
  if (!folder.has_parent_path() || same_path(folder.parent_path(), folder)) return fail("no parent directory");
  std::string name = name_text(folder);
  if (name.empty()) return fail("unreadable folder name");
  auto copy = copy_to_free_name(vault, folder, name, target_series(folder.parent_path(), name, ""));
  if (!copy) return fail(copy.error());
  return json(path_display(*copy));
}

}  // namespace wexa
