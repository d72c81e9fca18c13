#pragma once
// The sentence a user sees when a file operation fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/io_error.h"

namespace wexa {

/// "<name> is no longer where Wexa left it.", "<name> is read-only or in use by another program.",
/// "<name> is open in another program.", "There is no space left on the disk.", or
/// "Wexa could not write <name>." — <name> is the file name, or the whole display path for a root.
std::string describe_io_error(const IoError& error, const std::filesystem::path& path);

/// Nothing for no error, else the describe_io_error sentence.
std::optional<std::string> io_error_message(const std::filesystem::path& path, const std::optional<IoError>& error);

/// "<subject> is too large to <verb> (<size> bytes, cap is <cap>)." with the cap in MiB when it is
/// a whole number of them (16 MiB), else in KiB or bytes; the subject is capitalised as given.
std::string describe_too_large(std::string_view subject, std::string_view verb, std::uint64_t size, std::uint64_t cap);

}  // namespace wexa
