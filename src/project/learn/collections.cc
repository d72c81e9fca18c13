/*
 * Walks folders recursively to count notes, look for MDX files and list Astro pages, and
 * classifies folder names and route segments. The public walks start through one helper, which
 * creates a guard and enters the starting folder before the recursion begins. Each recursive
 * function then takes a guard step before it goes into a subfolder, so that links cannot make it
 * run in circles. Results gather in an object or flag owned by the public function, and a folder
 * without an id leaves them unchanged.
 */
#include "project/learn/collections.h"

#include <algorithm>
#include <array>

#include "project/source/config_files.h"
#include "shell/text_helpers.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

// Changes only A to Z. Other bytes stay as they are, so names that are not valid UTF-8 can be
// passed in.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The text after the last '.' of the name; none when there is no '.' or it leads the name.
std::optional<std::string_view> name_extension(std::string_view name) {
  auto dot = name.rfind('.');
  // A leading dot marks a hidden name and not an extension: ".md" has none, while ".hidden.md" has
  // "md".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// The test on skipped names gets the name in its own letter case.
bool enters(const FolderEntry& e) { return !e.name.starts_with('.') && !is_note_skip_folder(e.name); }

// Folder links that lead back up the walk are not walked again.
void count_into(const fs::path& folder, CollectionStats& stats, WalkGuard& guard) {
  // A counted note goes into two tallies, one by extension and one by role, so md plus mdx equals
  // folder notes plus file notes. "Index.MD" adds one to md_count and one to folder_notes.
  // Returning true asks for the next entry.
  for_each_folder_entry(folder, [&](const FolderEntry& e) {
    if (e.is_folder()) {
      if (!enters(e)) return true;
      // The step is declared in the if statement so that it stays alive during the recursive call.
      if (WalkStep step(guard, folder_id_of(*e.status)); step) count_into(folder / e.name, stats, guard);
      return true;
    }
    auto ext = name_extension(e.name);
    if (!ext || !is_valid_utf8(*ext)) return true;
    auto lower = ascii_lower(*ext);
    if (lower != "md" && lower != "mdx") return true;
    (lower == "md" ? stats.md_count : stats.mdx_count) += 1;
    auto whole = ascii_lower(e.name);
    (whole == "index.md" || whole == "index.mdx" ? stats.folder_notes : stats.file_notes) += 1;
    return true;
  });
}

// Stops at the first match: the callback returns false once something is found, and each outer
// level then stops as well.
bool mdx_below(const fs::path& folder, WalkGuard& guard) {
  bool found = false;
  for_each_folder_entry(folder, [&](const FolderEntry& e) {
    if (e.is_folder()) {
      if (!enters(e)) return true;
      // Overwriting the flag loses nothing, since the listing would already have ended if it were
      // true.
      if (WalkStep step(guard, folder_id_of(*e.status)); step) found = mdx_below(folder / e.name, guard);
      return !found;
    }
    auto ext = name_extension(e.name);
    found = ext && ascii_lower(*ext) == "mdx";
    return !found;
  });
  return found;
}

void pages_below(const fs::path& folder, std::vector<fs::path>& pages, WalkGuard& guard) {
  struct Item {
    std::string name;
    bool is_folder;
    std::optional<FolderId> id;
  };
  // The entries are gathered first because sorting needs the whole list. Recursion starts after
  // the listing is done, with the folder ids kept from it.
  std::vector<Item> items;
  for_each_folder_entry(folder, [&](const FolderEntry& e) {
    std::optional<FolderId> id;
    if (e.is_folder()) id = folder_id_of(*e.status);
    items.push_back({std::string(e.name), e.is_folder(), id});
    return true;
  });
  // Compares bytes, so capitals come before small letters and the page order is the same on each
  // run.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  for (const auto& item : items) {
    if (item.name.starts_with('.') || item.name.starts_with('_')) continue;
    if (item.is_folder) {
      if (is_note_skip_folder(item.name)) continue;
      if (WalkStep step(guard, *item.id); step) pages_below(folder / item.name, pages, guard);
      continue;
    }
    if (ascii_lower(item.name).ends_with(".astro")) pages.push_back(folder / item.name);
  }
}

// Entering the starting folder in the guard lets a link back to it be recognized. A folder whose
// id cannot be had, such as a missing one, is not walked.
template <typename Walk>
void walk_from(const fs::path& folder, Walk walk) {
  WalkGuard guard;
  auto id = folder_id(folder);
  if (!id) return;
  WalkStep root(guard, *id);
  walk(guard);
}

}  // namespace

std::optional<CollectionFolder> collection_folder_entry(const fs::path& parent, const FolderEntry& entry) {
  if (!entry.is_folder() || entry.name.starts_with('.')) return std::nullopt;
  // The comparison is exact, so "Home" is a collection while "home" is not.
  static constexpr std::array<std::string_view, 6> kNotCollections = {".obsidian", "_bases", "bases",
                                                                       "home",      "_home",  "node_modules"};
  if (std::find(kNotCollections.begin(), kNotCollections.end(), entry.name) != kNotCollections.end())
    return std::nullopt;
  // The name is made valid UTF-8 for display, while the path keeps the original bytes and still
  // opens the folder.
  return CollectionFolder{utf8_lossy(entry.name), parent / entry.name};
}

CollectionStats count_collection_notes(const fs::path& folder) {
  CollectionStats stats;
  walk_from(folder, [&](WalkGuard& guard) { count_into(folder, stats, guard); });
  return stats;
}

bool has_mdx_files(const fs::path& folder) {
  bool found = false;
  walk_from(folder, [&](WalkGuard& guard) { found = mdx_below(folder, guard); });
  return found;
}

// Adds to the list without clearing it, so one list can take the pages of several folders.
void collect_astro_pages(const fs::path& folder, std::vector<fs::path>& pages) {
  walk_from(folder, [&](WalkGuard& guard) { pages_below(folder, pages, guard); });
}

bool is_dynamic_segment(std::string_view segment) {
  // The length test comes first and keeps front() and back() off an empty text. "[]" fails here
  // because it has no name.
  if (segment.size() < 3 || segment.front() != '[' || segment.back() != ']') return false;
  return segment.substr(1, segment.size() - 2).find_first_of("[]") == std::string_view::npos;
}

std::optional<std::string> rest_param_name(std::string_view segment) {
  if (!is_dynamic_segment(segment) || !segment.starts_with("[...")) return std::nullopt;
  // Drops the four bytes "[..." and the closing bracket: "[...slug]" has 9 bytes, so 4 are taken
  // from position 4. The tests above guarantee at least 5 bytes, so the subtraction cannot wrap;
  // "[...]" gives an empty name.
  return std::string(segment.substr(4, segment.size() - 5));
}

bool is_locale_param(std::string_view name) {
  return std::find(std::begin(kLocaleParams), std::end(kLocaleParams), name) != std::end(kLocaleParams);
}

}  // namespace wexa
