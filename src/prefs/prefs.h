#pragma once
// The preferences file wexa-prefs.json: one JSON document the UI owns, merged one level deep.
// A file that does not parse is moved aside, never overwritten. It holds API keys, so it is
// made readable by its owner only.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/io_error.h"
#include "shell/result.h"

namespace wexa {

/// The stored document: {} when there is no file (or something else than a file stands there);
/// the system text when it cannot be read; the JSON reader's text when it does not parse.
Result prefs_get(const std::optional<std::filesystem::path>& data_dir);

/// Sets each top-level key of `value` in the stored object (nulls kept, nested objects replaced
/// whole); a value or a stored document that is not an object replaces the document. A stored
/// file that does not parse moves to wexa-prefs.json.unreadable-<seconds> first; one that cannot
/// be read fails with "Wexa could not read its settings file (<system text>)." and changes nothing.
Result prefs_set(const std::optional<std::filesystem::path>& data_dir, const json& value);

/// The written form of the per-user JSON files: two-space indent, keys in byte order, a final
/// line feed.
std::string pretty_json(const json& value);

/// The whole content of a file, or the error of the step that failed; a file larger than the
/// largest store the program writes (kMaxStoredJsonBytes) fails with EFBIG, unread.
std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path);

}  // namespace wexa
