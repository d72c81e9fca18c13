#pragma once
// Reading a note's text for the link commands.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wexa {

/// At most `limit` bytes of the regular file at `path`, which a walk of `vault` met, invalid
/// UTF-8 replaced by U+FFFD and one leading byte-order mark dropped; none when it cannot be read
/// or its real path is not in `vault` (read_walked_path). A pipe or device named like a note is
/// refused rather than waited on.
std::optional<std::string> read_note_head(const std::filesystem::path& vault, const std::filesystem::path& path,
                                          std::size_t limit);

}  // namespace wexa
