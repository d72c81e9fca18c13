/*
 * Builds pairs of clones whose changes clash, leaves a pull waiting and checks that cancelling
 * restores the starting point. Clone B publishes a change that clone A has fetched but not merged;
 * A then adds a local commit, an uncommitted edit or both. Most checks compare a snapshot from
 * before the pull with one after the cancel, or read the order of git commands from the log.
 */
#include "git/cancel_pull.h"

#include <gtest/gtest.h>

#include "git/guided_pull.h"
#include "git/repo_state.h"
#include "tests/support/pull_conflicts.h"

namespace wexa {
namespace {

using testing::commit_files;
using testing::GitRepos;
using testing::repo_snapshot;
using testing::rev;
using testing::write_files;

// Both clones hold a.md as "l1\nl2\nl3\n"; B has published a change of line 2; A has fetched it.
void remote_changes_line_2(const GitRepos& repos) {
  // The final true publishes the commit, which is why B can pull it on the next line; false keeps
  // a commit local.
  commit_files(repos, repos.a(), {{"a.md", "l1\nl2\nl3\n"}, {"b.md", "b\n"}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"a.md", "l1\ntheirs\nl3\n"}}, true);
  repos.sh(repos.a(), "git fetch -q");
}

std::expected<ConflictState, std::string> cancel(const std::filesystem::path& root) {
  return git_conflicts_cancel(root.string());
}

TEST(GitConflictsCancel, NothingWaitingChangesNothing) {
  GitRepos repos;
  auto state = cancel(repos.a());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(conflict_state_json(*state).dump(),
            R"({"kind":"none","files":[],"message":"Cancelled. Everything is as it was before the pull.","changed":[],"log":"",)"
            R"("renamed":[]})");
}

TEST(GitConflictsCancel, BothKindsGoBackToTheStart) {
  struct Case {
    const char* name;
    bool commit_mine;  // a local commit: the merge stops (kind "merge"); else the stash clashes
    const char* kind;
  } cases[] = {{"merge", true, "merge"}, {"stash", false, "stash"}};
  GitRepos changed_remote;
  remote_changes_line_2(changed_remote);
  for (const auto& c : cases) {
    // Each case starts from the prepared repositories, so the local commit of the first case is
    // not there in the second.
    GitRepos repos(changed_remote);
    const auto a = repos.a();
    if (c.commit_mine) commit_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}}, false);
    write_files(repos, a, c.commit_mine ? testing::FileMap{{"b.md", "edited\n"}}
                                        : testing::FileMap{{"a.md", "l1\nsaved\nl3\n"}});
    // Taken with the uncommitted edit in place, since cancelling has to bring that back too.
    const auto before = repo_snapshot(repos, a);
    auto started = git_conflicts_start(a.string());
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->kind, c.kind) << c.name;

    auto state = cancel(a);
    ASSERT_TRUE(state) << c.name << ": " << state.error();
    EXPECT_EQ(state->message, "Cancelled. Everything is as it was before the pull.");
    EXPECT_EQ(repo_snapshot(repos, a), before) << c.name;
    EXPECT_FALSE(read_pull_marker(a)) << c.name;
    EXPECT_FALSE(pull_waiting(a)) << c.name;
    // The merged a.md goes back, whether the branch had moved (kind "stash") or not.
    EXPECT_EQ(state->changed, std::vector<std::string>{"a.md"}) << c.name;
    const auto& log = state->log;
    auto abort = log.find("$ git merge --abort\n");
    auto reset = log.find("$ git reset --hard -q ");
    auto apply = log.find("$ git stash apply -q -- ");
    auto drop = log.find("$ git stash drop -q stash@{0}\n");
    // The abort is logged exactly when a merge was in progress; a clash of the stash leaves none
    // to abort.
    EXPECT_EQ(abort == std::string::npos, !c.commit_mine) << log;
    EXPECT_NE(reset, std::string::npos) << log;
    EXPECT_LT(reset, apply) << log;
    EXPECT_LT(apply, drop) << log;
    // A missing command is found at npos, the largest value, which would pass as "later" in the
    // comparison above. This check rules that out for the drop.
    EXPECT_NE(drop, std::string::npos) << log;
  }
}

TEST(GitConflictsCancel, MovesWhatTheWaitingMergeRenamedBack) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos);
  repos.sh(repos.b(), "git mv b.md renamed.md && git commit -qm rename && git push -q 2>/dev/null");
  repos.sh(a, "git fetch -q");
  commit_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}}, false);
  auto started = git_conflicts_start(a.string());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(started->kind, "merge");
  EXPECT_EQ(conflict_state_json(*started)["renamed"].dump(), R"([{"from":"b.md","to":"renamed.md"}])");
  auto state = cancel(a);
  ASSERT_TRUE(state) << state.error();
  // The same pair as above with its ends swapped, since cancelling moves the file the other way.
  EXPECT_EQ(conflict_state_json(*state)["renamed"].dump(), R"([{"from":"renamed.md","to":"b.md"}])");
  EXPECT_TRUE(std::filesystem::exists(a / "b.md"));
  EXPECT_FALSE(std::filesystem::exists(a / "renamed.md"));
}

TEST(GitConflictsCancel, UnmergedPathsWithoutARecordAreOnlyAborted) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos);
  commit_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}}, false);
  const auto head = rev(repos, a, "HEAD");
  // A merge run by hand writes no pull record. It stops on the conflict and exits with an error,
  // hence sh_any.
  repos.sh_any(a, "git merge -q origin/main");
  auto state = cancel(a);
  ASSERT_TRUE(state) << state.error();
  // The abort is the whole log: without a record nothing is reset and no stash is touched.
  EXPECT_EQ(state->log, "$ git merge --abort\n");
  EXPECT_EQ(rev(repos, a, "HEAD"), head);
  EXPECT_FALSE(pull_waiting(a));
}

// Three cancels run on the same repository: the reset fails, then the check after the stash apply
// fails, then everything works. The record has to survive the first two for the third to know the
// start commit and the stash entry.
TEST(GitConflictsCancel, AFailedStepKeepsTheRecordAndTheStash) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos);
  commit_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}}, false);
  write_files(repos, a, {{"b.md", "edited\n"}});
  const auto before = repo_snapshot(repos, a);
  // The failure sentence names this commit, so that the user can reset to it by hand.
  const auto orig = rev(repos, a, "HEAD");
  ASSERT_TRUE(git_conflicts_start(a.string()));

  repos.install_shim("reset");
  EXPECT_EQ(cancel(a).error(),
            "Git could not go back to where the pull started. Your changes are safe in git's stash. Run `git reset "
            "--hard " + orig + "` and then `git stash pop` in a terminal in " + a.string() + ".");
  EXPECT_TRUE(read_pull_marker(a));

  // The apply "succeeds" but something else changes the tree before the check.
  repos.install_shim_then("apply", "printf 'stray\\n' >> b.md");
  EXPECT_EQ(cancel(a).error(),
            "Your uncommitted changes could not be put back. They are safe in git's stash: run `git stash pop` in a "
            "terminal to get them.");
  EXPECT_TRUE(read_pull_marker(a));
  // One entry is left: the failed attempts neither dropped the saved work nor stored it twice.
  EXPECT_EQ(repos.sh(a, "git stash list | wc -l | tr -d ' '"), "1\n");

  repos.restore_path();
  // With the real git back, the hard reset clears the stray line from b.md before the stash is
  // applied, so the tree matches the first snapshot again.
  auto again = cancel(a);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(repo_snapshot(repos, a), before);
  EXPECT_FALSE(read_pull_marker(a));
}

}  // namespace
}  // namespace wexa
