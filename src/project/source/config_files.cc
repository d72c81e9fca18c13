/*
 * Finds a site's configuration files and tells whether a folder tree holds notes. The note search
 * fixes the starting folder's identity, then recurses through folder listings with one shared
 * guard and stops at the first hit. The configuration search tries fixed relative paths in list
 * order. Both go by names and status and read no file contents.
 */
#include "project/source/config_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "project/source/folder_entries.h"
#include "shell/path_keys.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

// Only `name` is lower-cased, so `suffix` must already be in lower case.
bool ends_with_ascii_nocase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  auto tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    return a == b;
  });
}

bool has_notes(const std::filesystem::path& folder, int depth, WalkGuard& guard) {
  bool found = false;
  for_each_folder_entry(folder, [&](const FolderEntry& e) {
    if (e.is_folder()) {
      // Returning true here means "go on to the next entry", so a skipped folder does not end the
      // listing.
      if (depth == 0 || e.name.starts_with('.') || e.name.starts_with('_') || is_note_skip_folder(e.name))
        return true;
      // The step lives through the recursive call, so the folder counts as being walked while its
      // subfolders are read. `is_folder()` has already ruled out a null status.
      if (WalkStep step(guard, folder_id_of(*e.status)); step)
        found = has_notes(folder / e.name, depth - 1, guard);
      return !found;
    }
    found = is_note_file_name(e.name);
    return !found;
  });
  return found;
}

}  // namespace

bool is_note_skip_folder(std::string_view name) {
  return std::find(kNoteSkipFolders.begin(), kNoteSkipFolders.end(), name) != kNoteSkipFolders.end();
}

bool is_note_file_name(std::string_view name) {
  if (name.starts_with('_')) return false;
  return ends_with_ascii_nocase(name, ".md") || ends_with_ascii_nocase(name, ".mdx") ||
         ends_with_ascii_nocase(name, ".markdown");
}

bool dir_has_notes(const std::filesystem::path& folder, int depth) {
  WalkGuard guard;
  auto id = folder_id(folder);
  if (!id) return false;
  // The start must be entered too, or a link back to it would be walked again.
  WalkStep root(guard, *id);
  return has_notes(folder, depth, guard);
}

std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view rel) {
  std::filesystem::path out = base;
  while (!rel.empty()) {
    auto slash = rel.find('/');
    auto part = rel.substr(0, slash);
    // Empty parts are dropped, so a leading or doubled '/' adds nothing and the result stays built
    // on `base`.
    if (!part.empty()) out /= part;
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return out;
}

std::optional<std::string> find_first_existing(const std::filesystem::path& base,
                                               std::span<const std::string_view> candidates) {
  for (auto candidate : candidates) {
    auto path = join_relative(base, candidate);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return path_display(path);
  }
  return std::nullopt;
}

}  // namespace wexa
