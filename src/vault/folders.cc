#include "vault/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/entry_create.h"
#include "vault/entry_names.h"
#include "vault/folder_names.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/tree_walk.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string system_text(const IoError& error, const fs::path&) { return error.text; }

// The index name as the repair commands take it: trimmed, "index" for nothing.
std::expected<std::string, std::string> repair_index_name(std::string_view sent) {
  auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!sent.empty() && white(sent.front())) sent.remove_prefix(1);
  while (!sent.empty() && white(sent.back())) sent.remove_suffix(1);
  if (sent.empty()) return "index";
  if (sent.find_first_of("/\\") != std::string_view::npos || sent.find("..") != std::string_view::npos)
    return std::unexpected("invalid index file name");
  return std::string(sent);
}

void walk_repairs(const fs::path& vault, const fs::path& dir, const std::string& index, WalkGuard& guard,
                  ordered_json& out) {
  auto id = folder_id(dir);
  if (!id) return;
  WalkStep step(guard, *id);
  if (!step) return;  // a folder link leading back up
  auto opened = open_folder_beneath(dir);
  if (!opened) return;
  auto names = names_in(opened->get());
  if (!names) return;
  for (const auto& name : *names) {
    // Dot folders (.git, .wexa ...) and node_modules are never entries of a collection.
    if (name.starts_with('.') || name == "node_modules") continue;
    fs::path folder = dir / name;
    if (walked_kind(folder, vault) != WalkedKind::folder) continue;
    fs::path nested = folder / index;
    if (walked_kind(nested, vault) == WalkedKind::folder && !is_entry_folder(folder, index)) {
      for (const char* ext : {".md", ".mdx", ".markdown"}) {
        fs::path from = nested / (index + ext);
        if (!is_file(from)) continue;
        ordered_json repair;
        repair["folder"] = path_display(folder);
        repair["from"] = path_display(from);
        repair["to"] = path_display(folder / (index + ext));
        out.push_back(std::move(repair));
        break;
      }
    }
    walk_repairs(vault, folder, index, guard, out);
  }
}

}  // namespace

Result create_folder(std::string_view vault, std::string_view rel_dir, std::string_view name) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  auto joined = join_folder_path(*root, rel_dir);
  if (!joined) return fail(joined.error());
  std::string cleaned = clean_folder_name(name);
  if (!is_plain_name(cleaned)) return fail("invalid folder name");
  // A folder link inside the vault must not carry the new folder outside it.
  auto parent = confine_new_path(*root, *joined);
  if (!parent) return fail(parent.error());
  // Made part by part beneath the vault, so a folder swapped for a link meanwhile is refused.
  auto parent_fd = open_folder_beneath(*parent, /*make_missing=*/true);
  if (!parent_fd) return fail(leads_out(parent_fd.error()) ? "path escapes vault" : describe_io_error(parent_fd.error(), *parent));
  auto made = claim_free_name(
      cleaned, [&](std::size_t n) { return *parent / (n == 0 ? cleaned : cleaned + " " + std::to_string(n)); },
      [](const fs::path& c) { return !entry_exists(c); },
      [&](const fs::path& c) -> std::expected<void, IoError> {
        if (::mkdirat(parent_fd->get(), c.filename().c_str(), 0777) != 0) return std::unexpected(io_error_from(errno));
        return {};
      },
      describe_io_error);
  if (!made) return fail(made.error());
  return json(path_display(*made));
}

Result find_folder_note_repairs(std::string_view vault, std::string_view index_file_name) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  auto index = repair_index_name(index_file_name);
  if (!index) return fail(index.error());
  ordered_json repairs = ordered_json::array();
  WalkGuard guard;
  walk_repairs(*root, *root, *index, guard, repairs);
  return repairs;
}

Result repair_folder_note(std::string_view vault, std::string_view folder, std::string_view index_file_name) {
  auto entry = confine_to_vault(fs::path(std::string(vault)), fs::path(std::string(folder)));
  if (!entry) return fail(entry.error());
  if (!is_folder(*entry)) return fail("not a folder");
  auto index = repair_index_name(index_file_name);
  if (!index) return fail(index.error());
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  fs::path nested = *entry / *index;
  // The nested folder may be a link (one committed to a pulled repository): only one whose real
  // path stays in the vault is emptied, and both folders are opened beneath it, so a folder
  // swapped for a link meanwhile is refused rather than emptied.
  if (walked_kind(nested, *root) != WalkedKind::folder) return fail("no nested entry folder to repair");
  if (is_entry_folder(*entry, *index)) return fail("this folder already holds its own index file");
  auto entry_fd = open_folder_beneath(*entry);
  if (!entry_fd) return fail(entry_fd.error().text);
  auto real_nested = canonical_path(nested);
  if (!real_nested) return fail(real_nested.error());
  auto nested_fd = open_folder_beneath(*real_nested);
  if (!nested_fd) return fail(leads_out(nested_fd.error()) ? "no nested entry folder to repair" : nested_fd.error().text);
  auto names = names_in(nested_fd->get());
  if (!names) return fail(names.error().text);

  std::optional<fs::path> index_note;
  for (const auto& name : *names) {
    fs::path from = nested / name;
    std::string stem = stem_text(from);
    if (stem.empty()) stem = "file";
    std::string ext = extension_text(from);
    auto candidate = [&](std::size_t n) {
      if (n == 0) return *entry / name;
      return *entry / (stem + "-" + std::to_string(n) + (ext.empty() ? "" : "." + ext));
    };
    // Noted renames: the watcher does not report the program's own repair.
    auto moved = claim_free_name(
        name, candidate, [](const fs::path& c) { return !entry_exists(c); },
        [&](const fs::path& to) {
          return rename_noted_noreplace_at(nested_fd->get(), name.c_str(), from, entry_fd->get(),
                                           to.filename().c_str(), to);
        },
        system_text);
    if (!moved) return fail(moved.error());
    if (!index_note && equals_ascii_nocase(stem_text(*moved), *index) && is_markdown_path(*moved))
      index_note = *moved;
  }
  // Only when empty; what stays is left as it is. A nested link is left too: it is not a folder.
  ::unlinkat(entry_fd->get(), index->c_str(), AT_REMOVEDIR);
  if (!index_note) return fail("nothing was moved");
  return json(path_display(*index_note));
}

}  // namespace wexa
