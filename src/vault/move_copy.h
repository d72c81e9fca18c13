#pragma once
// Moving notes, folders and files into another folder of the vault, and copying notes and
// folders beside themselves. Nothing replaces an existing entry: the target is the first free
// name of "name", "name 1", "name 2" ... before any extension. An index page travels with its
// folder. Moves are not noted as own writes: the watcher reports them as renames.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// Copies `source` with everything under it into `target`, which must not exist yet (its
/// parent must). A link to a folder, and a link whose real path is not inside `vault` (default:
/// the open project's vault; with none, every link), is copied as a link with the same target
/// text; any other entry is copied as a file, through a link. Answers the first failure's
/// sentence; the partial copy is the caller's to remove.
std::expected<void, std::string> copy_folder_tree(const std::filesystem::path& source,
                                                  const std::filesystem::path& target,
                                                  const std::optional<std::filesystem::path>& vault = std::nullopt);

Result move_note(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result move_folder(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result move_file(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result duplicate_note(std::string_view vault, std::string_view path);
Result duplicate_folder(std::string_view vault, std::string_view path);

}  // namespace wexa
