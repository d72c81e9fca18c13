#pragma once
// Giving up a waiting pull: the repository goes back to where the pull started, and the
// user's saved work is dropped from git's stash only once it is back exactly.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "git/conflict_state.h"
#include "git/runner.h"

namespace wexa {

/// What going back changed in the work tree: the paths, and the files it moved back.
struct CancelledPull {
  std::vector<std::string> changed;
  std::vector<RenamedPath> renamed;
};

/// Aborts a merge in progress, resets to the record's start commit and puts its stash back,
/// in the log's folder. Answers what the abort and reset changed back (nothing without a
/// record), or a sentence; on every failure the record and the stash entry stay.
std::expected<CancelledPull, std::string> cancel_waiting_pull(OperationLog& log);

/// The git_conflicts_cancel command. Holds git_lock after confining `root` (take_git_lock).
std::expected<ConflictState, std::string> git_conflicts_cancel(std::string_view root);

}  // namespace wexa
