#pragma once
// The desktop trash (freedesktop Trash through GIO: files/ and info/*.trashinfo), from which the
// user can restore what was moved there. Never a plain delete instead.
#include <filesystem>
#include <string>
#include <string_view>

namespace wexa {

enum class TrashOutcome { Trashed, Missing, Locked, Denied, Failed };

/// "trashed", "missing", "locked", "denied" or "failed".
std::string_view trash_outcome_name(TrashOutcome outcome);

struct TrashReport {
  TrashOutcome outcome = TrashOutcome::Failed;
  /// Empty on success; else GIO's message with its error code, for logs.
  std::string detail;
};

/// Moves the file or folder (with everything in it) to the current user's trash.
TrashReport move_to_trash(const std::filesystem::path& path);

}  // namespace wexa
