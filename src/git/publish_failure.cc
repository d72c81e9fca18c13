/*
 * Turns the text of a failed publish step into a sentence for the user, followed by git's own
 * words. Failures of add and commit are matched against known causes in commit_refusal; other
 * steps go through classify_fetch_failure and fall back to a sentence for that step. The hook
 * names that commit_hooks finds let a commit failure be put down to a hook when the text names no
 * other cause.
 */
#include "git/publish_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <optional>

#include <fmt/format.h>

#include "git/disk_failure.h"
#include "git/fetch_failure.h"
#include "git/runner.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// The search is case-sensitive, so the text must already be lower-cased and the needles written in
// lower case.
bool holds_any(std::string_view lower, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (lower.find(n) != std::string_view::npos) return true;
  return false;
}

// Why git refused to stage or commit, or nothing when git's text does not say.
std::optional<std::string> commit_refusal(std::string_view lower, const std::string& failure,
                                          const std::filesystem::path& root, const std::vector<std::string>& hooks) {
  // Causes that git's text names are tested before hooks, because a hook is blamed by elimination.
  if (holds_any(lower, {"please tell me who you are", "author identity unknown", "unable to auto-detect email",
                        "auto-detection is disabled"}))
    return "Git does not know your name and email yet, so it could not commit. Run `git config --global user.name "
           "\"Your Name\"` and `git config --global user.email \"you@example.com\"` in a terminal, then publish "
           "again. Nothing was committed.";
  if (holds_any(lower, {"failed to sign", "user.signingkey", "defaultkeycommand", "couldn't load public key",
                        "couldn't find key"}))
    return std::string(
        "Git is set to sign every commit (commit.gpgsign), and it could not sign this one, so nothing was committed. "
        "Set up your signing key in a terminal, or turn commit.gpgsign off, then publish again.");
  // The disk check gets the failure as git wrote it, not the lower-cased copy.
  if (auto disk = git_disk_failure(failure, root)) return *disk + " Nothing was committed.";
  // A hook runs before git looks for anything to commit, and says nothing of its own.
  if (hooks.empty() || !failure.starts_with("commit failed:") ||
      holds_any(lower, {"nothing to commit", "nothing added to commit", "no changes added to commit"}))
    return std::nullopt;
  // With one hook installed it can be named, as in "The pre-commit hook of this repository"; with
  // two or more the text does not tell which refused, so the sentence says "A commit hook".
  return fmt::format("{} of this repository refused the commit, so nothing was committed. Details show what it "
                     "said: fix that, then publish again.",
                     hooks.size() == 1 ? fmt::format("The {} hook", hooks.front()) : std::string("A commit hook"));
}

}  // namespace

std::vector<std::string> commit_hooks(const std::filesystem::path& root) {
  static constexpr const char* kCommitHooks[] = {"pre-commit", "prepare-commit-msg", "commit-msg"};
  GitArgs args{"rev-parse"};
  // Git answers one line per --git-path in the order asked, so the later loop over the same array
  // pairs each line with its hook. Asking git also follows core.hooksPath.
  for (const char* hook : kCommitHooks) {
    args.emplace_back("--git-path");
    args.emplace_back(std::string("hooks/") + hook);
  }
  std::vector<std::string> found;
  auto paths = git_stdout_if_ok(root, args);
  // When git cannot answer, the list stays empty and no hook is blamed.
  if (!paths) return found;
  std::string_view rest = *paths;
  for (const char* hook : kCommitHooks) {
    const auto end = rest.find('\n');
    // A relative answer is resolved against root, while an absolute one replaces root entirely. If
    // the lines run out, the path is root itself, which fails the regular-file test.
    const auto path = root / std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    struct stat st;
    // Git skips a hook that is not executable, so such a file could not have refused the commit.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
      found.emplace_back(hook);
  }
  return found;
}

std::string publish_failure(std::string_view step, const std::string& failure, std::string_view remote,
                            bool committed, const std::filesystem::path& root, const std::vector<std::string>& hooks) {
  const auto lower = unicode_lower(failure);
  std::string lead;
  if (step == "add" || step == "commit") {
    auto refusal = commit_refusal(lower, failure, root, hooks);
    // With no known cause, git's text goes back unchanged, without a lead sentence.
    if (!refusal) return failure;
    lead = std::move(*refusal);
  } else {
    auto classified = classify_fetch_failure(failure, remote);
    // The outcome "failed" means that no specific cause was recognised; then the step picks the
    // sentence, and a push is first searched for signs of a rejection.
    if (classified.outcome != "failed")
      lead = classified.message;
    else if (step == "push" && holds_any(lower, {"[remote rejected]", "[rejected]", "hook declined"}))
      lead = fmt::format("{} refused the push, so nothing was published. Details say why.", remote);
    else if (step == "push")
      lead = fmt::format("Git could not push to {}, so nothing was published.", remote);
    else
      lead = fmt::format("Git could not bring in what {} has, so nothing was published.", remote);
  }
  // This note joins the lead, ahead of the blank line that separates it from git's text.
  if (committed) lead += kCommittedHere;
  return lead + "\n\n" + failure;
}

}  // namespace wexa
