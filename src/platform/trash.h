#pragma once
// The desktop trash (the freedesktop layout GIO keeps: files/ and info/*.trashinfo), from which
// the user can restore what was moved there. Never a plain delete instead. GIO trashes only
// by path, which a folder swapped for a link could redirect, so the move is made here through
// the entry's open folder.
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

/// Moves the entry `name` of the open folder `folder` (a file, a link itself, or a folder with
/// everything in it) to the current user's trash: the home trash when it shares its device,
/// else its mount's, never a system mount's. `shown` is its path, which the trash keeps for
/// restoring it; the entry itself is taken through `folder`, never by that path.
TrashReport move_to_trash_at(int folder, const std::string& name, const std::filesystem::path& shown);

}  // namespace wexa
