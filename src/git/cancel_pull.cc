/*
 * Takes a repository back to the commit where a waiting pull began and puts the user's saved work
 * back. git_conflicts_cancel resolves the folder, takes the git lock and shapes the answer, while
 * cancel_waiting_pull does the git steps. The pull marker holds the start commit and the stash
 * entry, and it is removed last, so a cancel that failed halfway can be repeated.
 */
#include "git/cancel_pull.h"

#include <mutex>

#include <fmt/format.h>

#include "git/guided_pull.h"
#include "git/repo_state.h"
#include "shell/path_keys.h"
#include "vault/gate.h"

namespace wexa {

std::expected<CancelledPull, std::string> cancel_waiting_pull(OperationLog& log) {
  const auto& root = log.root;
  auto marker = read_pull_marker(root);
  // The work tree shows the commit being merged while a merge waits, else the head; taken
  // before the abort and the reset, which both go back to the start.
  const bool merging = merge_in_progress(root);
  auto shown = git_stdout_if_ok(root, {"rev-parse", "--verify", "-q", merging ? "MERGE_HEAD" : "HEAD"});
  if (merging) (void)run_git_logged(log, {"merge", "--abort"});
  // Without a record there is no start commit or stash to return to, so aborting the merge is all
  // that happens.
  if (!marker) return CancelledPull{};
  CancelledPull changed;
  if (shown) {
    // Compared from the shown commit towards the start, so a file the pull moved from b.md to
    // renamed.md is reported as moved from renamed.md to b.md.
    changed.changed = changed_between(root, *shown, marker->orig);
    changed.renamed = renamed_between(root, *shown, marker->orig);
  }

  auto reset = run_git_logged(log, {"reset", "--hard", "-q", marker->orig, "--"});
  if (!reset) return std::unexpected(reset.error());
  // No result at all is passed on as its own error; a non-zero code means git ran and refused.
  if (reset->code != 0)
    return std::unexpected(fmt::format("Git could not go back to where the pull started. Your changes are safe in "
                                       "git's stash. Run `git reset --hard {}` and then `git stash pop` in a "
                                       "terminal in {}.",
                                       marker->orig, path_display(root)));
  if (!marker->stash) {
    remove_pull_marker(root);
    return changed;
  }
  const auto& id = *marker->stash;
  // Apply rather than pop, because pop would drop the entry itself before the comparison below
  // could run.
  auto applied = run_git_logged(log, {"stash", "apply", "-q", "--", id});
  // The entry is dropped only when the work tree is exactly the saved work again.
  if (applied && applied->code == 0 && git_stdout_if_ok(root, {"diff", "--quiet", id, "--"})) {
    drop_stash_entry(log, id);
    remove_pull_marker(root);
    return changed;
  }
  return std::unexpected(std::string("Your uncommitted changes could not be put back. They are safe in git's "
                                     "stash: run `git stash pop` in a terminal to get them."));
}

std::expected<ConflictState, std::string> git_conflicts_cancel(std::string_view root_text) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  // The lock is held until this function returns, so it covers reading the marker as well as every
  // git step.
  auto held = take_git_lock("Nothing changed.");
  if (!held) return std::unexpected(held.error());
  OperationLog log{*root, {}};
  auto changed = cancel_waiting_pull(log);
  if (!changed) return std::unexpected(changed.error());
  ConflictState state;
  state.message = "Cancelled. Everything is as it was before the pull.";
  state.changed = std::move(changed->changed);
  state.renamed = std::move(changed->renamed);
  state.log = log.text;
  return state;
}

}  // namespace wexa
