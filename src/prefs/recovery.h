#pragma once
// Recovery entries: the unsaved text of a note kept in recovery/<hash>.json in the app data
// folder until the note is saved. One file per note path, so a newer backup replaces the older.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// "<16 hex digits>.json": FNV-1a 64 of the exact bytes of `original_path`. Letter case is
/// kept: A.md and a.md are two notes here, and one must not overwrite the other's text.
std::string recovery_entry_name(std::string_view original_path);

/// Stores `value` whole as the entry of its `originalPath`; "recovery data needs an
/// originalPath" unless that is a text with more than white space.
Result save_recovery_data(const std::optional<std::filesystem::path>& data_dir, const json& value);

/// The stored entries with non-empty `originalPath` and `vault` texts and a `content` text,
/// newest `timestamp` first (byte order; missing last). Unreadable files are passed over.
Result list_recovery_data(const std::optional<std::filesystem::path>& data_dir);

/// Removes the entry of `original_path`; a missing entry is no error.
Result clear_recovery_data(const std::optional<std::filesystem::path>& data_dir, std::string_view original_path);

}  // namespace wexa
