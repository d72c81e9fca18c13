#pragma once
// Finishing a waiting pull with the user's choices: each conflicted file gets its chosen text,
// or one side's bytes, or is removed; then a merge is committed and the saved work put back,
// or the choices are left as uncommitted changes.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "git/conflict_state.h"
#include "shell/args.h"

namespace wexa {

/// True when a line of `content` (a CR before the LF ignored) starts "<<<<<<< " or ">>>>>>> ";
/// "=======" and a bare "<<<<<<<" are ordinary text.
bool has_conflict_markers(std::string_view content);

/// The git_conflicts_finish command. Every unmerged path needs a choice before anything is
/// written; a failure stops at once and leaves the record. Holds git_lock after confining `root`
/// (take_git_lock).
std::expected<ConflictState, std::string> git_conflicts_finish(std::string_view root,
                                                               const std::vector<Resolution>& resolutions);

}  // namespace wexa
