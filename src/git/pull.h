#pragma once
// Pulling the upstream into the current branch in one step: it completes, or it puts the
// repository back and says why, or it names what to run when git itself got stuck.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "git/repo_state.h"
#include "shell/result.h"

namespace wexa {

struct PullReport {
  std::string outcome;
  bool ok = false;
  std::string message;
  std::vector<std::string> files;
  std::int64_t pulled = 0;
  std::int64_t rebased = 0;
  bool carried = false;
  std::vector<std::string> changed;
  std::vector<RenamedPath> renamed;
  // The notes of the open project among `changed` whose front matter no longer reads.
  std::vector<std::string> unreadable;
  std::string branch;
  std::string upstream;
  std::string log;
};

/// The untracked paths git refused to overwrite, read from a failed fast-forward, rebase or merge.
std::vector<std::string> untracked_blocking_paths(std::string_view text);

/// The git_pull command. Fails only with resolve_project_path's and take_git_lock's sentences; every git problem is
/// an outcome of the report. Holds git_lock from its first git run to the report (take_git_lock).
std::expected<PullReport, std::string> git_pull(std::string_view root);

/// Keys in the order outcome, ok, message, files, pulled, rebased, carried, changed, branch, upstream, log,
/// then renamed ({from, to} pairs of what moved between the commits before and after), then
/// unreadable only when the pull changed a note whose front matter no longer reads.
ordered_json pull_report_json(const PullReport& report);

}  // namespace wexa
