#pragma once
// Reading a file whole, only when it is a regular file: a FIFO or a device named like a
// component or a tsconfig.json must not block a scan or feed it without end.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wexa {

/// The bytes of the regular file at `path` (links followed) when it holds at most `cap` bytes;
/// nothing when it cannot be opened or read, is not a regular file, or is longer.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t cap);

}  // namespace wexa
