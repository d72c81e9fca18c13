#pragma once
// The sentence a user sees when a file operation fails.
#include <filesystem>
#include <optional>
#include <string>

#include "shell/io_error.h"

namespace wexa {

/// "<name> is no longer where Wexa left it.", "<name> is read-only or in use by another program.",
/// "<name> is open in another program.", "There is no space left on the disk.", or
/// "Wexa could not write <name>." — <name> is the file name, or the whole display path for a root.
std::string describe_io_error(const IoError& error, const std::filesystem::path& path);

/// Nothing for no error, else the describe_io_error sentence.
std::optional<std::string> io_error_message(const std::filesystem::path& path, const std::optional<IoError>& error);

}  // namespace wexa
