#pragma once
// Starting a pull the user settles by hand: the uncommitted work goes to git's stash, the
// record notes where the pull started, the upstream is merged, and any conflicts are left for
// the conflict editor. Also the two steps that put the saved work back, which finishing and
// cancelling share.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "git/conflict_state.h"
#include "git/repo_state.h"
#include "git/runner.h"

namespace wexa {

/// The message of the stash entry that holds the user's work while a pull waits.
inline constexpr std::string_view kPullStashMessage = "Wexa: your changes while resolving a pull";

/// The line of `stash_id` in `git stash list --format=%H` (so `stash@{n}` names it), or nothing.
std::optional<std::size_t> stash_entry_index(const std::filesystem::path& root, std::string_view stash_id);

/// Drops the stash entry whose commit is `stash_id`; nothing when it is not listed. Never fails.
void drop_stash_entry(OperationLog& log, std::string_view stash_id);

/// Applies the record's stash onto the pulled state. No stash, or a clean apply: entry dropped,
/// record removed, `base` answered with kind "none". Conflicts: the waiting state with the
/// overlap sentence. An apply that fails without conflicts keeps record and entry and answers
/// the waiting state with a sentence saying the work is still in git's stash. Never fails.
ConflictState restore_stash_after_pull(OperationLog& log, const Marker& marker, ConflictState base);

/// The git_conflicts_start command. Holds git_lock after confining `root` (take_git_lock).
std::expected<ConflictState, std::string> git_conflicts_start(std::string_view root);

}  // namespace wexa
