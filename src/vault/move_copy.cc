#include "vault/move_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "shell/atomic_write.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/entry_names.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/rename.h"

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

std::expected<void, IoError> make_one_folder(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0) return std::unexpected(io_error_from(errno));
  return {};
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

// Copies one regular file (through a link) to a new file that must not exist yet.
std::expected<void, std::string> copy_file(const fs::path& from, const fs::path& to, std::vector<char>& buffer) {
  // O_NONBLOCK: a pipe among the files must fail the copy, not hang it.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return std::unexpected(io_error_text(io_error_from(errno), from));
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return std::unexpected("not a file");
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    auto error = io_error_text(io_error_from(errno), to);
    ::close(in);
    return std::unexpected(error);
  }
  std::expected<void, std::string> result;
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = std::unexpected(io_error_text(io_error_from(errno), from));
      break;
    }
    if (got == 0) break;
    if (auto written = write_all(out, buffer.data(), static_cast<std::size_t>(got)); !written) {
      result = std::unexpected(io_error_text(written.error(), to));
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0 && result) result = std::unexpected(io_error_text(io_error_from(errno), to));
  return result;
}

// Makes at `to` a link with the same target text as the link `from`.
std::expected<void, std::string> copy_link(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  auto text = fs::read_symlink(from, ec);
  if (ec) return std::unexpected(io_error_text(io_error_from(ec.value()), from));
  if (::symlink(text.c_str(), to.c_str()) != 0) return std::unexpected(io_error_text(io_error_from(errno), to));
  return {};
}

// `vault` is canonical; none: no link counts as inside.
std::expected<void, std::string> copy_contents(const fs::path& source, const fs::path& target,
                                               const std::optional<fs::path>& vault, std::vector<char>& buffer) {
  DIR* d = ::opendir(source.c_str());
  if (!d) return std::unexpected(io_error_text(io_error_from(errno), source));
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    fs::path from = source / name;
    fs::path to = target / name;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return std::unexpected(io_error_text(io_error_from(errno), from));
    if (S_ISDIR(st.st_mode)) {
      if (auto made = make_one_folder(to); !made) return std::unexpected(io_error_text(made.error(), to));
      if (auto copied = copy_contents(from, to, vault, buffer); !copied) return copied;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat target_st;
      // A dangling link has nothing to copy: the copy fails, as for any unreadable entry.
      if (::stat(from.c_str(), &target_st) != 0) return std::unexpected(io_error_text(io_error_from(errno), from));
      // Read as a file a folder link would fail every such copy; walked, a link back up never
      // ends. A link leading out of the vault stays a link: its target's bytes are not ours.
      auto real = canonical_path(from);
      if (S_ISDIR(target_st.st_mode) || !real || !vault || !is_same_or_under(*real, *vault)) {
        if (auto linked = copy_link(from, to); !linked) return linked;
        continue;
      }
    }
    if (auto copied = copy_file(from, to, buffer); !copied) return copied;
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
  auto target = claim_free_name(stem, series, is_free, make_one_folder,
                                [](const IoError& error, const fs::path& at) { return io_error_text(error, at); });
  if (!target) return target;
  std::vector<char> buffer(kCopyChunk);
  if (auto copied = copy_contents(source, *target, *root, buffer); !copied) {
    std::error_code ec;
    fs::remove_all(*target, ec);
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
  if (auto others = count_other_pages(folder, page); others > 0)
    return std::unexpected(other_pages_sentence(others, "be " + std::string(verb) + " with it"));
  return folder;
}

// The stem and extension a note's copy or move is named by ("md" when it has none).
std::pair<std::string, std::string> note_name_parts(const fs::path& note) {
  std::string ext = extension_text(note);
  return {stem_text(note), ext.empty() ? "md" : ext};
}

}  // namespace

std::expected<void, std::string> copy_folder_tree(const fs::path& source, const fs::path& target,
                                                  const std::optional<fs::path>& vault) {
  std::optional<fs::path> root;
  if (vault) {
    auto real = canonical_path(*vault);
    if (!real) return std::unexpected(real.error());
    root = *real;
  } else if (auto open = open_project()) {
    root = open->vault;
  }
  if (auto made = make_one_folder(target); !made) return std::unexpected(io_error_text(made.error(), target));
  std::vector<char> buffer(kCopyChunk);
  return copy_contents(source, target, root, buffer);
}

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
  auto bytes = read_file_whole(note);
  if (!bytes) return fail(bytes.error());
  auto [stem, ext] = note_name_parts(note);
  // Not recorded: a copy is a new file like any other program's, reported by the watcher.
  auto copy = claim_free_name(
      stem, target_series(note.parent_path(), stem, ext), is_free,
      [&](const fs::path& to) { return create_file_atomic(to, *bytes, WriteOptions{.record = false}); },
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
