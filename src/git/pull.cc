/*
 * Runs one pull as a fixed sequence of git commands and turns whatever happens into a PullReport.
 * git_pull resolves the folder and holds the git lock while a single-use Pull object checks the
 * repository, fetches, counts the commits on both sides and then picks a fast-forward, a rebase or
 * a merge. The commit and the stash entry read just before the branch moves are what the failure
 * paths compare with afterwards, to tell whether the repository is back where it began. Each way
 * out of a run passes through end(), which puts the log gathered so far into the report.
 */
#include "git/pull.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "git/conflict_state.h"
#include "git/fetch_failure.h"
#include "git/repo_state.h"
#include "git/runner.h"
#include "git/unreadable_notes.h"
#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Starts with a space because it is appended straight after a finished sentence.
constexpr std::string_view kStashNote =
    " Git also kept a copy of your uncommitted changes in its stash, as \"autostash\"; `git stash list` shows it.";

std::string commit_count(std::int64_t n) { return fmt::format("{} commit{}", n, n == 1 ? "" : "s"); }

// The piece after the last newline is kept too, so "a\r\nb\n" gives "a", "b" and "", and an empty
// text gives one empty line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

// The words are views into `text`, so the string behind it must outlive them. "3\t12\n" gives "3"
// and "12".
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    auto start = text.find_first_not_of(" \t\n\r\f\v", at);
    if (start == std::string_view::npos) break;
    // The last word may have no white space after it; npos is then brought down to the text's
    // length, so `end` stays a real position.
    auto end = std::min(text.find_first_of(" \t\n\r\f\v", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// The whole word must be a number: "12x", "-1", an empty word and a value too large for 64 bits
// are all answered with nullopt, never with a partial count.
std::optional<std::int64_t> read_count(std::string_view word) {
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size() || n < 0) return std::nullopt;
  return n;
}

// One run of the pull; each early answer fills its fields and ends it.
class Pull {
 public:
  explicit Pull(std::filesystem::path root) : root_(std::move(root)), log_{root_, {}} {}

  PullReport run();

 private:
  // Copies the log as it stands now, so a git command run after this call would be missing from
  // the report. The reference is to the member; run() returns a copy of it, which outlives the
  // Pull.
  PullReport& end(std::string outcome, std::string message, bool ok = false) {
    report_.outcome = std::move(outcome);
    report_.message = std::move(message);
    report_.ok = ok;
    report_.log = log_.text;
    return report_;
  }
  // For questions only: these runs are not given log_, so the report's log lists the commands that
  // fetch or change something and not the look-ups around them. A failed command is nullopt.
  std::optional<std::string> ask(const GitArgs& args) { return git_stdout_if_ok(root_, args); }
  std::optional<std::string> head() { return ask({"rev-parse", "--verify", "-q", "HEAD"}); }
  // The newest stash entry, or nullopt without a stash. Comparing two readings shows whether git
  // added an entry in between, even when there was none before.
  std::optional<std::string> stash() { return ask({"rev-parse", "--verify", "-q", "refs/stash"}); }
  std::string folder() const { return path_display(root_); }

  PullReport& pulled_through(std::int64_t behind, std::int64_t ahead, bool dirty, const std::string& start,
                             const char* outcome);
  PullReport& rebase_failed(bool merge_route, const std::string& text, const std::string& start,
                            const std::optional<std::string>& s0);
  PullReport& stash_clashes(const std::string& start, const std::optional<std::string>& s0,
                            const std::optional<std::string>& s1);
  // The answer when putting the work back failed at some step. The stash entry is left in place,
  // since it is the copy the message sends the user to.
  PullReport& second_stash_kept() {
    return end("stash-kept",
               fmt::format("Your uncommitted changes to {} overlap with the pulled ones and could not be put back. "
                           "They are safe in git's stash, as \"autostash\". Do not publish yet: run `git stash pop` "
                           "in a terminal in {} to get them back.",
                           describe_files(report_.files), folder()));
  }

  // Must stay declared before log_: members are initialised in this order, and log_ is built from
  // root_ after the path was moved into it.
  std::filesystem::path root_;
  OperationLog log_;
  PullReport report_;
};

PullReport Pull::run() {
  if (!ask({"rev-parse", "--git-dir"}))
    return end("failed", "This folder is not a git repository, so there is nothing to pull.");
  // Asked before detect_git_operation, because a merge stopped on unmerged files could fit both
  // answers, and "resolving" is the one that leads the user to the choices.
  if (pull_waiting(root_)) {
    report_.files = unmerged_paths(root_);
    return end("resolving",
               "The last pull is waiting for you to choose between versions. Finish or cancel it first.");
  }
  if (auto operation = detect_git_operation(root_))
    return end("busy", fmt::format("Git is in the middle of {} in this repository. Finish it or abort it in a "
                                   "terminal, then pull again. Wexa left it alone.",
                                   *operation));
  auto branch = ask({"symbolic-ref", "--quiet", "--short", "HEAD"});
  if (!branch)
    return end("detached",
               "This repository is not on a branch (a detached HEAD), so there is no branch to pull into. "
               "Check out a branch in a terminal first.");
  report_.branch = *branch;

  const auto remotes = remote_names(root_);
  if (remotes.empty()) return end("no-remote", "This repository has no remote, so there is nowhere to pull from.");

  // The two settings are read by themselves, not through @{u}, which also fails when the link is
  // set but its branch is gone. That keeps "no-upstream" apart from "gone" below.
  auto merge = ask({"config", "--get", fmt::format("branch.{}.merge", *branch)});
  auto remote = ask({"config", "--get", fmt::format("branch.{}.remote", *branch)});
  if (!merge || !remote) {
    const auto advice_remote = preferred_remote(remotes);
    // A tracking ref of the same name means the branch was already seen on the remote, so linking
    // it is enough; without one the advice is a push that creates and links it.
    auto tracking = ask({"rev-parse", "--verify", "-q", fmt::format("refs/remotes/{}/{}", advice_remote, *branch)});
    auto command = tracking ? fmt::format("`git branch --set-upstream-to={}/{}`", advice_remote, *branch)
                            : fmt::format("`git push -u {} {}`", advice_remote, *branch);
    return end("no-upstream", fmt::format("The branch {} is not linked to a branch on the remote, so Wexa does not "
                                          "know what to pull. Run {} once in a terminal in this folder.",
                                          *branch, command));
  }
  std::string_view name = *merge;
  // Drops the 11 characters of "refs/heads/": "refs/heads/main" on origin is shown as
  // "origin/main", and as plain "main" when the remote is ".".
  if (name.starts_with("refs/heads/")) name.remove_prefix(11);
  report_.upstream = *remote == "." ? std::string(name) : fmt::format("{}/{}", *remote, name);

  // "." is git's way of saying that the upstream is a branch of this same repository, so there is
  // nothing to fetch.
  if (*remote != ".") {
    auto fetched = run_git_logged(log_, {"fetch", "--", *remote});
    if (!fetched) return end("failed", fetched.error());
    if (fetched->code != 0) {
      auto failure = classify_fetch_failure(git_output_text(*fetched), *remote);
      return end(failure.outcome, failure.message);
    }
  }

  // Resolved after the fetch, so it sees the refs as they are now. The full name, such as
  // refs/remotes/origin/main, cannot be mistaken for a tag or local branch with the same short
  // name.
  auto upstream_ref = ask({"rev-parse", "--symbolic-full-name", "@{u}"});
  if (!upstream_ref || upstream_ref->empty())
    return end("gone", fmt::format("{} no longer exists on the remote, so there is nothing to pull. Nothing changed.",
                                   report_.upstream));
  const auto& r = *upstream_ref;

  // A count that cannot be read must not pass for "nothing to pull".
  auto counts = ask({"rev-list", "--left-right", "--count", "HEAD..." + r});
  auto words = counts ? words_of(*counts) : std::vector<std::string_view>{};
  // The left side of HEAD...upstream is printed first: "3\t1" means three commits of our own and
  // one to pull.
  auto ahead = words.size() >= 2 ? read_count(words[0]) : std::nullopt;
  auto behind = words.size() >= 2 ? read_count(words[1]) : std::nullopt;
  if (!ahead || !behind)
    return end("failed",
               fmt::format("Git could not compare this branch with {}. Nothing changed.", report_.upstream));
  // Filled before the up-to-date answer, so that report also tells how many commits are not yet
  // published.
  report_.rebased = *ahead;
  if (*behind == 0) return end("up-to-date", fmt::format("Already up to date with {}.", report_.upstream), true);

  // Untracked files are left out: autostash does not set them aside, and they block a pull only
  // when the upstream adds the same path, which git itself reports.
  auto status = ask({"status", "--porcelain=v2", "-z", "--untracked-files=no"});
  const bool dirty = status && !status->empty();
  // This commit and the stash below must be read before git moves anything; every later "nothing
  // changed" is judged against them.
  auto start = head();
  if (!start) return end("failed", "Git could not read the current commit.");
  auto s0 = stash();

  // Uncommitted changes take the other route even with no commits of our own, because that one
  // sets them aside with --autostash.
  if (*ahead == 0 && !dirty) {
    auto ff = run_git_logged(log_, {"merge", "--ff-only", "--", r});
    if (!ff) return end("failed", ff.error());
    if (ff->code == 0) return pulled_through(*behind, 0, false, *start, "fast-forward");
    auto blocking = untracked_blocking_paths(git_output_text(*ff));
    if (!blocking.empty()) {
      report_.files = blocking;
      return end("untracked",
                 fmt::format("The remote adds {}, and this computer already has a file there that git is not "
                             "tracking. Nothing was pulled. Move or rename that file, then pull again.",
                             describe_files(blocking)));
    }
    return end("failed", "Git could not fast-forward. Nothing changed.");
  }

  report_.carried = dirty;
  // A plain rebase flattens merge commits into a single line of history, so a branch with
  // unpublished merges is merged instead. Both routes report the outcome "rebase".
  const bool merge_route = has_unpushed_merges(root_, r);
  auto moved = merge_route ? run_git_logged(log_, {"merge", "--autostash", "--no-edit", "--", r})
                           : run_git_logged(log_, {"rebase", "--autostash", "--", r});
  if (!moved) return end("failed", moved.error());
  auto text = git_output_text(*moved);
  if (moved->code != 0) return rebase_failed(merge_route, text, *start, s0);
  auto s1 = stash();
  // Git can exit with 0 although the set-aside changes did not go back, so the exit code is not
  // enough. Either git's sentence or a new stash entry after a dirty start gives it away.
  if (text.find("Applying autostash resulted in conflicts") != std::string::npos || (dirty && s1 && s1 != s0))
    return stash_clashes(*start, s0, s1);
  return pulled_through(*behind, *ahead, dirty, *start, "rebase");
}

PullReport& Pull::pulled_through(std::int64_t behind, std::int64_t ahead, bool dirty, const std::string& start,
                                 const char* outcome) {
  report_.pulled = behind;
  // Must run after the branch has moved. Our own commits are in both `start` and the new HEAD, so
  // what differs is what the pull brought.
  report_.changed = changed_between(root_, start, "HEAD");
  report_.renamed = renamed_between(root_, start, "HEAD");
  report_.unreadable = notes_not_reading(root_, report_.changed);
  auto message = fmt::format("Pulled {} from {}.", commit_count(behind), report_.upstream);
  if (ahead > 0)
    message += fmt::format(" Your {} not yet published {} on top of them.", commit_count(ahead),
                           ahead == 1 ? "now sits" : "now sit");
  if (dirty) message += " Your uncommitted changes were set aside for the pull and put back.";
  return end(outcome, message, true);
}

// Covers two cases: git stopped halfway and has to be aborted, or it gave up without leaving an
// operation open.
PullReport& Pull::rebase_failed(bool merge_route, const std::string& text, const std::string& start,
                                const std::optional<std::string>& s0) {
  if (detect_git_operation(root_)) {
    // Read before the abort, which clears the unmerged entries and with them the names of the
    // files.
    report_.files = unmerged_paths(root_);
    auto undo = run_git_logged(log_, {merge_route ? "merge" : "rebase", "--abort"});
    auto stuck = [&]() -> PullReport& {
      return end("stuck", fmt::format("The pull stopped on a conflict and Wexa could not undo it. Run `git {} "
                                      "--abort` in a terminal in {} to put everything back.",
                                      merge_route ? "merge" : "rebase", folder()));
    };
    if (!undo || undo->code != 0 || detect_git_operation(root_)) return stuck();
    // A successful abort is not taken at its word: the branch must also stand on the commit it
    // started from before the message may say that everything is back.
    if (head() != start) return stuck();
    // The abort puts the set-aside changes back as well; a stash entry that was not there before
    // means git kept a copy, and the note tells the user.
    const bool kept = stash() != s0;
    return end("conflict", fmt::format("{} changed both on this computer and on the remote, so Wexa stopped and put "
                                       "everything back. Nothing was pulled, and your work is exactly as it was.{}",
                                       describe_files(report_.files), kept ? kStashNote : ""));
  }
  auto blocking = untracked_blocking_paths(text);
  // A HEAD that cannot be read compares unequal, so "Nothing changed." is left out when it is not
  // known.
  const bool unchanged = head() == start;
  if (unchanged && !blocking.empty()) {
    report_.files = blocking;
    return end("untracked",
               fmt::format("The remote adds {}, and this computer already has a file there that git is not "
                           "tracking. Nothing was pulled. Move or rename that file, then pull again.",
                           describe_files(blocking)));
  }
  const bool kept = stash() != s0;
  return end("failed", fmt::format("Git could not pull.{}{}", unchanged ? " Nothing changed." : "",
                                   kept ? kStashNote : ""));
}

PullReport& Pull::stash_clashes(const std::string& start, const std::optional<std::string>& s0,
                                const std::optional<std::string>& s1) {
  report_.files = unmerged_paths(root_);
  // Without a new stash entry there is nothing to restore from, so this returns before the hard
  // reset, which would discard what is in the working tree.
  if (!s1 || s1 == s0)
    return end("stash-kept",
               fmt::format("The pull went through, but your uncommitted changes could not be put back on top of it "
                           "and git could not keep them in its stash. Do not publish yet: the commit git created for "
                           "them is named in Details, and `git stash apply <that id>` in a terminal in {} brings "
                           "them back.",
                           folder()));
  const auto& kept = *s1;
  auto reset = run_git_logged(log_, {"reset", "--hard", "-q", start, "--"});
  if (!reset || reset->code != 0) return second_stash_kept();
  // Uses apply and not pop, so the entry stays in the stash as kStashNote says. --index also
  // restores what was staged; if git refuses that, the second try asks for the changes without it.
  auto applied = run_git_logged(log_, {"stash", "apply", "--index", "--", kept});
  if (!applied || applied->code != 0) {
    applied = run_git_logged(log_, {"stash", "apply", "--", kept});
    if (!applied || applied->code != 0) return second_stash_kept();
  }
  // Compares the tracked files with the stashed commit before claiming success; git diff --quiet
  // exits with 1 on a difference, which ask() turns into nullopt.
  if (!ask({"diff", "--quiet", kept, "--"})) return second_stash_kept();
  return end("overlap", fmt::format("Your uncommitted changes to {} overlap with changes on the remote, so Wexa put "
                                    "everything back. Nothing was pulled, and your work is exactly as it was.{}",
                                    describe_files(report_.files), kStashNote));
}

}  // namespace

std::vector<std::string> untracked_blocking_paths(std::string_view text) {
  constexpr std::string_view kSentence = "untracked working tree files would be overwritten";
  std::vector<std::string> paths;
  bool collecting = false;
  for (const auto& line : lines_of(text)) {
    if (!collecting) {
      collecting = line.find(kSentence) != std::string::npos;
      continue;
    }
    // Git can print the sentence twice, for merge and for checkout; the second one continues the
    // list and does not end it.
    if (line.find(kSentence) != std::string::npos) continue;
    std::string_view rest = line;
    // Listed paths are indented by a tab or four spaces. The first line without that indent, such
    // as "Please move or remove them", ends the list.
    if (rest.starts_with('\t')) rest.remove_prefix(1);
    else if (rest.starts_with("    ")) rest.remove_prefix(4);
    else break;
    std::string trimmed(trim_white_space(rest));
    if (trimmed.empty()) break;
    paths.push_back(std::move(trimmed));
  }
  return paths;
}

std::expected<PullReport, std::string> git_pull(std::string_view root_text) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  // Taken after the path is resolved, so a refused folder never waits for the lock. `held` lives
  // until the report is built, which keeps the whole run under one lock.
  auto held = take_git_lock("Nothing was pulled.");
  if (!held) return std::unexpected(held.error());
  return Pull(*root).run();
}

ordered_json pull_report_json(const PullReport& r) {
  ordered_json out;
  out["outcome"] = r.outcome;
  out["ok"] = r.ok;
  out["message"] = r.message;
  out["files"] = r.files;
  out["pulled"] = r.pulled;
  out["rebased"] = r.rebased;
  out["carried"] = r.carried;
  out["changed"] = r.changed;
  out["branch"] = r.branch;
  out["upstream"] = r.upstream;
  out["log"] = r.log;
  out["renamed"] = renamed_json(r.renamed);
  if (!r.unreadable.empty()) out["unreadable"] = r.unreadable;
  return out;
}

}  // namespace wexa
