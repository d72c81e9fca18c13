/*
 * Starts a guided pull: sets uncommitted work aside in the stash, writes the pull marker, merges
 * the upstream branch that was already fetched, and puts the work back. It stops and waits when
 * either the merge or the returning work conflicts, and the answer then describes the files to
 * choose. The marker ties these steps together: it holds the starting commit, the stash entry and
 * the upstream, and stays until the work is back. restore_stash_after_pull and the stash helpers
 * stand outside the class and take all they need as arguments. The git lock is held for the whole
 * run.
 */
#include "git/guided_pull.h"

#include <charconv>
#include <mutex>

#include <fmt/format.h>

#include "git/cancel_pull.h"
#include "git/unreadable_notes.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Starts with a space because it is appended directly to another sentence.
constexpr std::string_view kStillStashed =
    " Your uncommitted changes are safe in git's stash: run `git stash pop` in a terminal to get them.";

// The whole trimmed word has to be a number: "3\n" gives 3, while "3x", an overflow or a missing
// answer gives 0.
std::uint64_t read_count(const std::optional<std::string>& text) {
  if (!text) return 0;
  auto word = trim_white_space(*text);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size()) return 0;
  return n;
}

// Files and kind are read afresh from the repository, so call this after the git command that
// caused the conflict. Only the lists, the message and the log come from the run.
ConflictState waiting_state(const OperationLog& log, const ConflictState& base, std::string message) {
  auto state = load_conflict_state(log.root);
  state.changed = base.changed;
  state.renamed = base.renamed;
  state.message = std::move(message);
  state.log = log.text;
  return state;
}

std::string overlap_sentence(const std::filesystem::path& root) {
  return fmt::format("Your unsaved changes to {} overlap with the pulled ones. Choose which to keep; whatever you "
                     "choose stays uncommitted, ready for Publish.",
                     describe_files(unmerged_paths(root)));
}

class Start {
 public:
  // log_ is built from root_, so root_ must stay declared before it.
  explicit Start(std::filesystem::path root) : root_(std::move(root)), log_{root_, {}} {}
  std::expected<ConflictState, std::string> run();

 private:
  std::optional<std::string> ask(const GitArgs& args) { return git_stdout_if_ok(root_, args); }
  // Empty when there is no stash at all, since git then exits with an error.
  std::optional<std::string> stash_top() { return ask({"rev-parse", "--verify", "-q", "refs/stash"}); }
  std::string record_failed(const std::string& why, const std::optional<std::string>& stash_id);

  std::filesystem::path root_;
  OperationLog log_;
};

std::expected<ConflictState, std::string> Start::run() {
  // Starting again while a pull waits just shows it. This must come before the check for a running
  // operation, which would otherwise refuse because of the pull's own merge.
  if (read_pull_marker(root_) || !unmerged_paths(root_).empty()) return load_conflict_state(root_);
  if (auto operation = detect_git_operation(root_))
    return std::unexpected(fmt::format(
        "Git is in the middle of {} in this repository. Finish it or abort it in a terminal first. Wexa left it alone.",
        *operation));
  // The record refuses an upstream that could pass for an option, so none is started with one.
  auto upstream = ask({"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"});
  if (!upstream || upstream->empty() || upstream->starts_with('-'))
    return std::unexpected(
        std::string("This branch is not linked to a branch on the remote, so there is nothing to resolve against."));
  auto start = ask({"rev-parse", "--verify", "-q", "HEAD"});
  if (!start) return std::unexpected(std::string("Git could not read the current commit."));
  // Untracked files are left out because a plain stash push does not take them; counting them
  // would call for a stash that git has no reason to make.
  auto status = ask({"status", "--porcelain=v2", "-z", "--untracked-files=no"});
  const bool dirty = status && !status->empty();

  std::optional<std::string> stash_id;
  if (dirty) {
    // Git also exits with 0 when it had nothing to stash. If the top entry is the same before and
    // after, it is an older one of the user's, and taking it for ours would later apply and drop
    // it.
    auto s0 = stash_top();
    auto pushed = run_git_logged(log_, {"stash", "push", "-q", "-m", std::string(kPullStashMessage)});
    if (!pushed) return std::unexpected(pushed.error());
    auto s1 = stash_top();
    if (pushed->code != 0 || !s1 || s1 == s0)
      return std::unexpected(
          std::string("Git could not set your uncommitted changes aside, so Wexa did not start. Nothing changed."));
    stash_id = s1;
  }

  // Written before the merge, so that a run interrupted from here on can still be cancelled back
  // to the starting commit.
  const Marker marker{*start, stash_id, *upstream};
  if (auto written = write_pull_marker(root_, marker); !written)
    return std::unexpected(record_failed(written.error(), stash_id));

  const auto& u = *upstream;
  // Counts commits that only this branch has. With 2 a merge commit is made; with 0 the branch
  // just moves forward. A failed count also gives 0, and git then refuses the fast-forward if the
  // branches have diverged.
  const bool local_commits = read_count(ask({"rev-list", "--count", u + "..HEAD", "--"})) > 0;
  auto merged = local_commits ? run_git_logged(log_, {"merge", "--no-ff", "--no-edit", "--", u})
                              : run_git_logged(log_, {"merge", "--ff-only", "--", u});
  // The record and the stash entry stay: the pull waits and can be cancelled.
  if (!merged) return std::unexpected(merged.error());

  ConflictState base;
  base.kind.clear();
  base.changed = changed_between(root_, *start, u);
  base.renamed = renamed_between(root_, *start, u);

  if (merged->code != 0) {
    // A failing exit code alone does not mean a conflict. Only a merge in progress with unmerged
    // files is left for the user; any other failure is undone below.
    if (merge_in_progress(root_) && !unmerged_paths(root_).empty())
      return waiting_state(log_, base,
                           fmt::format("{} changed both on this computer and on the remote. Choose which version to "
                                       "keep for each; Finish then makes the merge commit.",
                                       describe_files(unmerged_paths(root_))));
    // Kept apart from the cancel's own log, so the error shows the commands that failed and not
    // those that undid them.
    const auto before = log_.text;
    // Its own failure keeps the record, so the pull still waits and can be cancelled again.
    OperationLog dropped{root_, {}};
    (void)cancel_waiting_pull(dropped);
    return std::unexpected("Git could not merge, so Wexa put everything back. Nothing changed.\n\n" + before);
  }

  auto state = restore_stash_after_pull(log_, marker, std::move(base));
  if (state.kind == "none") {
    state.message = "Pulled, and nothing needed choosing after all.";
    state.unreadable = notes_not_reading(root_, state.changed);
  }
  state.log = log_.text;
  return state;
}

// The work was stashed a moment ago; without a record nothing would point at it, so it goes
// back now. `stash pop` takes only a stash@{n} name, not the entry's commit id.
std::string Start::record_failed(const std::string& why, const std::optional<std::string>& stash_id) {
  if (!stash_id) return why;
  auto index = stash_entry_index(root_, *stash_id);
  if (index) {
    auto popped = run_git_logged(log_, {"stash", "pop", "-q", fmt::format("stash@{{{}}}", *index)});
    if (popped && popped->code == 0) return why;
  }
  return why + std::string(kStillStashed);
}

}  // namespace

// Git lists the newest entry first, so the line number is n in stash@{n}: with the lines aaa and
// bbb, looking for bbb gives 1. The number shifts when entries are added or dropped, so look it up
// right before use.
std::optional<std::size_t> stash_entry_index(const std::filesystem::path& root, std::string_view stash_id) {
  auto listed = git_stdout_if_ok(root, {"stash", "list", "--format=%H"});
  if (!listed) return std::nullopt;
  std::string_view rest = *listed;
  for (std::size_t n = 0;; ++n) {
    auto at = rest.find('\n');
    auto line = rest.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (trim_white_space(line) == stash_id) return n;
    if (at == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(at + 1);
  }
}

// An entry that is already gone is no error, and a failed drop only leaves a spare copy of the
// work behind.
void drop_stash_entry(OperationLog& log, std::string_view stash_id) {
  if (auto index = stash_entry_index(log.root, stash_id))
    (void)run_git_logged(log, {"stash", "drop", "-q", fmt::format("stash@{{{}}}", *index)});
}

ConflictState restore_stash_after_pull(OperationLog& log, const Marker& marker, ConflictState base) {
  base.log = log.text;
  if (!marker.stash) {
    remove_pull_marker(log.root);
    base.kind = "none";
    return base;
  }
  const auto& id = *marker.stash;
  // Apply accepts the commit id and keeps the entry, so the work still exists if this goes wrong.
  // Unmerged files are checked before the exit code because a conflicting apply also exits with an
  // error.
  auto applied = run_git_logged(log, {"stash", "apply", "--", id});
  if (!unmerged_paths(log.root).empty()) return waiting_state(log, base, overlap_sentence(log.root));
  if (applied && applied->code == 0) {
    // The entry goes before the marker: stopping between the two leaves a marker that can still be
    // seen, whereas the other order could leave an entry that nothing points to.
    drop_stash_entry(log, id);
    remove_pull_marker(log.root);
    base.kind = "none";
    base.log = log.text;
    return base;
  }
  // Dropping the entry now would lose the work: record and entry stay, and Cancel can still
  // take everything back to the start.
  return waiting_state(log, base,
                       "Pulled, but Git could not put your uncommitted changes back, so they are still in git's "
                       "stash. Cancel pull puts everything back as it was before the pull.");
}

std::expected<ConflictState, std::string> git_conflicts_start(std::string_view root_text) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  // Must live until run returns, since the lock covers every git command of the pull.
  auto held = take_git_lock("Nothing was pulled.");
  if (!held) return std::unexpected(held.error());
  return Start(*root).run();
}

}  // namespace wexa
