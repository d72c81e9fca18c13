#pragma once
// The flat list of every file of the vault that link rewrites and tag renames go through, so
// both visit the same files in the same order.
#include <filesystem>
#include <string>
#include <vector>

namespace wexa {

/// Appends the path below `root` ('/'-separated text, non-UTF-8 bytes as U+FFFD) of every file
/// under `folder` to `out`, depth first in the file system's order: a folder's files come where
/// the folder was met in its parent. Names starting with '.' are left out, files and folders
/// alike; folders named exactly like one of skipped_folder_names are not entered; links are
/// followed only where their real path lies inside `root` (folder links also not when leading
/// back up the current path), and a link that leads nowhere is left out. Never fails: an
/// unreadable folder adds nothing.
void list_vault_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                      std::vector<std::string>& out);

/// Every file of the vault: list_vault_files with `vault` as root and folder. `past_bound`, when
/// given, gets the display path of each folder left unread for lying deeper than the walks go.
std::vector<std::string> list_vault_files(const std::filesystem::path& vault, std::vector<std::string>* past_bound = nullptr);

}  // namespace wexa
