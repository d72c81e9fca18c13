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

Result move_note(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result move_folder(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result move_file(std::string_view vault, std::string_view path, std::string_view dest_dir);
Result duplicate_note(std::string_view vault, std::string_view path);
Result duplicate_folder(std::string_view vault, std::string_view path);

}  // namespace wexa
