#include "git/sync.h"

#include <ctime>
#include <mutex>

#include <fmt/format.h>

#include "git/publish_failure.h"
#include "git/repo_state.h"
#include "shell/atomic_write.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"

namespace wexa {
namespace {

std::expected<void, std::string> finish_step(std::string& log, std::string_view step,
                                             const std::expected<GitRun, std::string>& run) {
  if (!run) return std::unexpected(run.error());
  auto text = git_output_text(*run);
  if (!text.empty()) log += fmt::format("[{}] {}\n", step, text);
  if (run->code != 0) return std::unexpected(fmt::format("{} failed:\n{}", step, text));
  return {};
}

// The atomic write's temp files under the work tree that `git add -A` would stage (untracked
// or changed, not ignored), as paths from the top. A killed save leaves them behind; they are
// never content.
std::vector<std::string> own_temp_files(const std::filesystem::path& root) {
  std::vector<std::string> out;
  auto listed = git_stdout_if_ok(root, {"ls-files", "-z", "--others", "--modified", "--exclude-standard", "--full-name",
                                        "--", ":/"});
  if (!listed) return out;
  std::string_view rest = *listed;
  while (!rest.empty()) {
    auto end = rest.find('\0');
    auto path = rest.substr(0, end);
    if (is_atomic_temp_path(path)) out.emplace_back(path);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

// Pathspecs (for --pathspec-from-file, NUL-separated) leaving out `temps`, after `positive`.
std::string with_temps_left_out(std::string positive, const std::vector<std::string>& temps) {
  for (const auto& t : temps) {
    positive += ":(top,exclude,literal)";
    positive += t;
    positive += '\0';
  }
  return positive;
}

// Where the branch publishes to. A branch that follows nothing is linked to the branch of its
// name on the remote ("origin", else the first) when the remote has one; otherwise it is pushed
// there and set to follow it.
struct PublishTarget {
  std::string remote;
  std::optional<std::string> push_new;  // the branch to push with --set-upstream
};

std::expected<PublishTarget, std::string> publish_target(const std::filesystem::path& root, std::string& log) {
  // A git that cannot start says so in the runner's words, not as a missing remote.
  if (auto probe = run_git(root, {"--version"}); !probe) return std::unexpected(probe.error());
  const auto remotes = remote_names(root);
  if (remotes.empty())
    return std::unexpected(
        std::string("This repository has no remote, so there is nowhere to publish to. Nothing was committed."));
  // A merge or rebase under way would take the commit into it, and off a branch the commit
  // would belong to none: both are found before anything is committed.
  if (auto operation = detect_git_operation(root))
    return std::unexpected(fmt::format("Git is in the middle of {} in this repository. Finish it or abort it in "
                                       "a terminal, then publish again. Nothing was committed.",
                                       *operation));
  auto branch = git_stdout_if_ok(root, {"symbolic-ref", "--quiet", "--short", "HEAD"});
  if (!branch)
    return std::unexpected(std::string(
        "This repository is not on a branch (a detached HEAD), so a commit would belong to no branch and could not "
        "be published. Check out a branch in a terminal first, then publish again. Nothing was committed."));
  auto remote = git_stdout_if_ok(root, {"config", "--get", fmt::format("branch.{}.remote", *branch)});
  auto merge = git_stdout_if_ok(root, {"config", "--get", fmt::format("branch.{}.merge", *branch)});
  if (remote && merge) return PublishTarget{*remote, std::nullopt};
  auto chosen = preferred_remote(remotes);
  if (!git_stdout_if_ok(root, {"rev-parse", "--verify", "-q", fmt::format("refs/remotes/{}/{}", chosen, *branch)}))
    return PublishTarget{chosen, *branch};
  // The log gets its own line below instead of git's.
  std::string said;
  if (auto r = run_sync_step(said, root, "upstream", {"branch", fmt::format("--set-upstream-to={}/{}", chosen, *branch)});
      !r)
    return std::unexpected(r.error());
  log += fmt::format("[upstream] {} now follows {}/{}\n", *branch, chosen, *branch);
  return PublishTarget{chosen, std::nullopt};
}

// What the index holds before a publish stages anything, as a tree. A refused add or commit puts
// it back, so a publish that committed nothing leaves staged only what the user had staged.
class StagedBefore {
 public:
  explicit StagedBefore(const std::filesystem::path& root)
      : root_(root), tree_(git_stdout_if_ok(root, {"write-tree"})) {}

  void put_back() const {
    // ":/" is the whole work tree; a tree with a path list leaves HEAD where it is.
    if (tree_) (void)run_git(root_, {"reset", "-q", *tree_, "--", ":/"});
  }

 private:
  std::filesystem::path root_;
  std::optional<std::string> tree_;
};

}  // namespace

std::expected<void, std::string> run_sync_step(std::string& log, const std::filesystem::path& root,
                                               std::string_view step, const GitArgs& args) {
  return finish_step(log, step, run_git(root, args));
}

std::expected<void, std::string> run_git_step(GitStepContext& context, std::string_view step, const GitArgs& args) {
  return finish_step(context.log, step, run_git_with_input(context.root, args, context.input));
}

std::expected<void, std::string> commit_paths(std::string& log, const std::filesystem::path& root,
                                              const std::string& message, const std::vector<std::string>& paths) {
  std::string input;
  std::string add_input;
  for (const auto& p : paths) {
    // A NUL would split one chosen path into two pathspecs.
    if (p.find('\0') != std::string::npos)
      return std::unexpected(std::string("A path to publish holds a NUL character. Nothing changed."));
    if (is_atomic_temp_path(p)) continue;
    input += p;
    input += '\0';
    add_input += ":(top,literal)" + p;
    add_input += '\0';
  }
  if (input.empty()) {
    log += "[commit] skipped (nothing selected)\n";
    return {};
  }
  // The paths are relative to the top of the work tree, while --pathspec-from-file reads them
  // relative to git's working folder: a site in a subfolder would match nothing.
  // --show-cdup ("../" steps) rather than --show-toplevel keeps the folder as bytes.
  std::filesystem::path top = root;
  if (auto up = git_stdout_if_ok(root, {"rev-parse", "--show-cdup"}); up && !up->empty())
    top = (root / *up).lexically_normal();
  // A chosen folder would take its temp files along: they are left out by name.
  GitStepContext adding{top, with_temps_left_out(std::move(add_input), own_temp_files(top)), log};
  if (auto added = run_git_step(adding, "add", {"add", "-A", "--pathspec-from-file=-", "--pathspec-file-nul"});
      !added)
    return added;
  GitStepContext context{top, std::move(input), log};
  return run_git_step(context, "commit",
                      {"--literal-pathspecs", "commit", "-m", message, "--only", "--pathspec-from-file=-",
                       "--pathspec-file-nul"});
}

std::string default_commit_message(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  return fmt::format("Content update {:04}-{:02}-{:02} {:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min);
}

std::expected<std::string, std::string> git_sync(std::string_view root_text, const std::string& message,
                                                 const std::optional<std::vector<std::string>>& only) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return std::unexpected(resolved.error());
  const auto& root = *resolved;
  auto held = take_git_lock("Nothing was committed.");
  if (!held) return std::unexpected(held.error());

  if (pull_waiting(root))
    return std::unexpected(std::string(
        "A pull is waiting for you to choose between versions. Finish or cancel it in Pull first, then publish."));
  const auto chosen = trim_white_space(message).empty()
                          ? default_commit_message(std::chrono::system_clock::now())
                          : message;
  std::string log;
  // Known before anything is committed, so a publish with nowhere to go commits nothing.
  auto target = publish_target(root, log);
  if (!target) return std::unexpected(target.error());
  bool committed = false;
  // A commit of this publish, or of an earlier one that never got up, waits on this computer.
  const auto failed = [&](std::string_view step, const std::string& failure) {
    auto waiting = git_stdout_if_ok(root, {"rev-list", "--count", "@{u}..HEAD", "--"});
    const bool unpublished = committed || (waiting && trim_white_space(*waiting) != "0");
    const auto hooks = step == "commit" ? commit_hooks(root) : std::vector<std::string>{};
    return std::unexpected(publish_failure(step, failure, target->remote, unpublished, root, hooks));
  };
  std::optional<StagedBefore> staged_before;
  if (!only || !only->empty()) staged_before.emplace(root);
  const auto refused = [&](std::string_view step, const std::string& failure) {
    staged_before->put_back();
    return failed(step, failure);
  };

  if (!only) {
    const auto temps = own_temp_files(root);
    if (temps.empty()) {
      if (auto r = run_sync_step(log, root, "add", {"add", "-A"}); !r) return refused("add", r.error());
    } else {
      // ":/" is the whole work tree, as a plain `add -A` stages it.
      GitStepContext adding{root, with_temps_left_out(std::string(":/") + '\0', temps), log};
      if (auto r = run_git_step(adding, "add", {"add", "-A", "--pathspec-from-file=-", "--pathspec-file-nul"}); !r)
        return refused("add", r.error());
    }
    auto staged = run_git(root, {"diff", "--cached", "--quiet"});
    if (!staged) return std::unexpected(staged.error());
    if (staged->code == 0) {
      log += "[commit] skipped (nothing staged)\n";
    } else if (auto r = run_sync_step(log, root, "commit", {"commit", "-m", chosen}); !r) {
      return refused("commit", r.error());
    } else {
      committed = true;
    }
  } else if (only->empty()) {
    log += "[commit] skipped (nothing selected)\n";
  } else if (auto r = commit_paths(log, root, chosen, *only); !r) {
    return refused("commit", r.error());
  } else {
    committed = !log.ends_with("skipped (nothing selected)\n");
  }

  // Nothing on the remote to bring in: the branch goes up as a new one and follows its twin.
  const auto push_new = [&](const std::string& branch,
                            std::string_view said) -> std::expected<std::string, std::string> {
    if (auto r = run_sync_step(log, root, "push", {"push", "--set-upstream", "--", target->remote, branch}); !r)
      return failed("push", r.error());
    log += fmt::format("[upstream] {} {} {}/{}\n", branch, said, target->remote, branch);
    return log;
  };
  if (target->push_new) return push_new(*target->push_new, "now follows");

  auto pulled = has_unpushed_merges(root, "@{u}")
                    ? run_sync_step(log, root, "pull", {"pull", "--no-rebase", "--no-edit", "--autostash"})
                    : run_sync_step(log, root, "pull", {"pull", "--rebase", "--autostash"});
  if (!pulled) {
    const auto& p = pulled.error();
    // The branch it follows was deleted on the remote: git fetched and found no such ref.
    if (p.find("but no such ref was fetched") != std::string::npos)
      if (auto branch = git_stdout_if_ok(root, {"symbolic-ref", "--quiet", "--short", "HEAD"}))
        return push_new(*branch, "was gone from the remote, so it went up again as");
    auto operation = detect_git_operation(root);
    if (operation != "a merge" && operation != "a rebase") return failed("pull", p);
    // Read the conflicted files before the abort clears them.
    auto files = unmerged_paths(root);
    auto aborted = run_git(root, {*operation == "a merge" ? "merge" : "rebase", "--abort"});
    if (!aborted || aborted->code != 0) return std::unexpected(p);
    return std::unexpected(describe_files(files) +
                           " changed both on this computer and on the remote, so Wexa stopped the pull and put "
                           "everything back. Nothing was published, and anything just committed stays committed "
                           "on this computer. Pull, then Choose versions, to settle it.\n\n" +
                           p);
  }

  if (auto r = run_sync_step(log, root, "push", {"push"}); !r) return failed("push", r.error());
  return log;
}

}  // namespace wexa
