#pragma once
// The one walk over a vault's files for the scans that read notes and rewrite them: directory
// order, dot-named entries and the skipped folder names passed over (exact names: a folder
// called Dist is the user's own), folder links followed with cycles cut by the walk guard.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wexa {

/// A file met by the walk. `folder_fd` is open while the visit runs, for a stat beside it.
struct TreeFile {
  int folder_fd;
  std::string_view name;
  const std::filesystem::path& folder;
  const std::string& rel_prefix;  // the parts below the walk's root, each followed by '/'
};

/// Visits every file below `folder`; `rel_prefix` goes before the names of its own entries.
/// Nothing when `folder` cannot be opened.
void walk_vault_tree(const std::filesystem::path& folder, const std::string& rel_prefix,
                     const std::function<void(const TreeFile&)>& visit);

}  // namespace wexa
