#pragma once
// The folder walks of the project analysis: content collections and their note counts, MDX
// use, the sorted page list, and the tests on a page path's segments.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/source/folder_entries.h"

namespace wexa {

struct CollectionFolder {
  std::string name;
  std::filesystem::path path;
};

struct CollectionStats {
  std::uint32_t folder_notes = 0;
  std::uint32_t file_notes = 0;
  std::uint32_t mdx_count = 0;
  std::uint32_t md_count = 0;
  bool operator==(const CollectionStats&) const = default;
};

/// A folder of the content folder that is a collection: not a dot name, nor one of .obsidian,
/// _bases, bases, home, _home and node_modules (a folder "dist" is one).
std::optional<CollectionFolder> collection_folder_entry(const std::filesystem::path& parent, const FolderEntry& entry);

/// The `.md` and `.mdx` notes below the folder; `index.md`/`index.mdx` count as folder notes.
/// Dot folders and the skipped folders are not entered.
CollectionStats count_collection_notes(const std::filesystem::path& folder);

/// Whether any file below the folder has the extension mdx in any letter case.
bool has_mdx_files(const std::filesystem::path& folder);

/// Appends the `.astro` files below the folder, each folder's entries in byte order of their
/// names, depth first; names starting with '.' or '_' and the skipped folders are left out.
void collect_astro_pages(const std::filesystem::path& folder, std::vector<std::filesystem::path>& pages);

/// "[x]" or "[...x]": at least three bytes, bracketed, no bracket inside.
bool is_dynamic_segment(std::string_view segment);

/// The name of a rest parameter segment ("slug" for "[...slug]"), or nothing.
std::optional<std::string> rest_param_name(std::string_view segment);

/// The locale parameter names, in order.
inline constexpr std::string_view kLocaleParams[] = {"lang", "locale", "language", "lng"};
bool is_locale_param(std::string_view name);

}  // namespace wexa
