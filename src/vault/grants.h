#pragma once
// Folder grants: the folders the user picked (or named at start-up), the only folders the vault
// listing may open as a project. The per-user file wexa-vault-grants.json is the only store and
// is read again on every check, so a grant made by another window holds at once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// Where the grants file lives; none (the start) means no grants are read or written.
/// The setup hook sets it once at start.
void set_grants_path(std::optional<std::filesystem::path> path);
std::optional<std::filesystem::path> grants_path();

/// The file's entries, oldest first; empty when the file is missing, unreadable, or anything but
/// one JSON array of strings (one leading byte-order mark and surrounding white space allowed).
std::vector<std::string> load_vault_grants();

/// True when `key` (a path key) is a granted folder or lies below one.
bool is_granted_folder(std::string_view key);

/// Grants a folder: its canonical key, or the text as passed when it cannot be canonicalised.
/// `/` and the empty path are never granted. Keeps the newest 200. Never fails: a failed write
/// only loses this grant.
void add_vault_grant(const std::filesystem::path& path);

/// A path the user picked in a folder dialog: granted when it names an existing folder
/// (links followed); files and vanished paths add nothing.
void on_scope_path_allowed(const std::filesystem::path& path);

}  // namespace wexa
