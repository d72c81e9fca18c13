/*
 * Drives git_conflicts_start against real repositories: clone B publishes, clone A fetches, and
 * the pull is started in A. The tests compare the returned state with what is left on disk, namely
 * the record that read_pull_marker reads and the entries of git's stash. A start that completes
 * leaves no record, while one that waits keeps it until git_conflicts_finish or
 * git_conflicts_cancel ends the pull. Shims that make a git subcommand fail reach the branches a
 * healthy git would not take.
 */
#include "git/guided_pull.h"

#include <gtest/gtest.h>

#include "git/cancel_pull.h"
#include "git/finish_pull.h"
#include "tests/support/pull_conflicts.h"

namespace wexa {
namespace {

using testing::commit_files;
using testing::GitRepos;
using testing::repo_snapshot;
using testing::rev;
using testing::write_files;

constexpr std::string_view kBase = "l1\nl2\nl3\n";

// A failed start is recorded without ending the test, and the empty state returned lets the
// caller's own checks go on. The streamed error() is evaluated only when the check fails, so it is
// not read from a state that holds a value.
ConflictState start(const std::filesystem::path& root) {
  auto state = git_conflicts_start(root.string());
  EXPECT_TRUE(state) << state.error();
  return state.value_or(ConflictState{});
}

// Both clones hold `path` as kBase; B then changes line 2 and publishes; A has fetched it.
void remote_changes_line_2(const GitRepos& repos, const std::string& path) {
  // b.md joins the shared commit so that tests have a tracked file to edit which the pull does not
  // touch.
  commit_files(repos, repos.a(), {{path, std::string(kBase)}, {"b.md", "b\n"}}, true);
  // B has to build on A's commit, or its own push would be rejected as not a fast-forward.
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{path, "l1\ntheirs\nl3\n"}}, true);
  // The fetch moves origin/main and leaves A's branch where it was, so A is one commit behind when
  // a test starts the pull.
  repos.sh(repos.a(), "git fetch -q");
}

TEST(StashEntries, AreFoundAndDroppedByTheirCommitId) {
  GitRepos repos;
  const auto a = repos.a();
  write_files(repos, a, {{"a.md", "first\n"}});
  repos.sh(a, "git stash push -q -m first");
  const auto first = rev(repos, a, "refs/stash");
  write_files(repos, a, {{"a.md", "second\n"}});
  repos.sh(a, "git stash push -q -m second");
  // Git numbers stash entries from the newest, so the second push moved the first entry from
  // stash@{0} to stash@{1}.
  EXPECT_EQ(stash_entry_index(a, first), 1u);
  EXPECT_EQ(stash_entry_index(a, "0123456789012345678901234567890123456789"), std::nullopt);

  OperationLog log{a, {}};
  drop_stash_entry(log, "0123456789012345678901234567890123456789");
  // An unlisted id must not reach git at all: an empty log shows that no drop was run, and the
  // next drop still finds the first entry at index 1.
  EXPECT_EQ(log.text, "");
  drop_stash_entry(log, first);
  EXPECT_EQ(log.text, "$ git stash drop -q stash@{1}\n");
  EXPECT_EQ(repos.sh(a, "git stash list --format=%s"), "On main: second\n");
  EXPECT_EQ(stash_entry_index(a, first), std::nullopt);
}

TEST(GuidedPullStart, AMergeThatConflictsWaitsWithTheWorkStashed) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "site/a.md");
  // A commit on the same line makes the branches diverge, so the pull needs a real merge and
  // cannot fast-forward.
  commit_files(repos, a, {{"site/a.md", "l1\nmine\nl3\n"}}, false);
  // This edit is uncommitted and in a tracked file, which gives the stash something to hold.
  write_files(repos, a, {{"b.md", "edited\n"}});

  // Starting from the subfolder checks that paths still come back relative to the repository's
  // top, as "site/a.md" and not "a.md".
  auto state = start(a / "site");
  EXPECT_EQ(state.kind, "merge");
  EXPECT_EQ(state.message, "site/a.md changed both on this computer and on the remote. Choose which version to keep "
                           "for each; Finish then makes the merge commit.");
  ASSERT_EQ(state.files.size(), 1u);
  EXPECT_EQ(state.files[0].path, "site/a.md");
  EXPECT_EQ(state.changed, std::vector<std::string>{"site/a.md"});
  // Position 0 means the stash is the first command logged: the work must be out of the way before
  // the merge touches the files.
  EXPECT_EQ(state.log.find("$ git stash push -q -m Wexa: your changes while resolving a pull\n"), 0u) << state.log;
  EXPECT_NE(state.log.find("$ git merge --no-ff --no-edit -- origin/main\n"), std::string::npos) << state.log;

  auto marker = read_pull_marker(a);
  ASSERT_TRUE(marker);
  // The record keeps the entry's commit id, which stays the same when later stashes shift the
  // stash@{n} numbers.
  EXPECT_EQ(marker->stash, rev(repos, a, "refs/stash"));
  EXPECT_EQ(marker->upstream, "origin/main");
  EXPECT_EQ(repos.sh(a, "git stash list --format=%gs"), "On main: Wexa: your changes while resolving a pull\n");
  // While the pull waits, b.md shows its committed text; the edit exists only in the stash.
  EXPECT_EQ(testing::read_file(a / "b.md"), "b\n");

  // A second start only reads the waiting pull.
  auto again = start(a / "site");
  // The kind and the file come from the repository as it stands, while message, log and changed
  // stay empty because this call ran no pull.
  EXPECT_EQ(again.kind, "merge");
  EXPECT_EQ(again.files.size(), 1u);
  EXPECT_EQ(again.message, "");
  EXPECT_EQ(again.log, "");
  EXPECT_TRUE(again.changed.empty());
}

TEST(GuidedPullStart, UntrackedFilesAloneAreNotStashed) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  commit_files(repos, a, {{"a.md", "l1\nmine\nl3\n"}}, false);
  write_files(repos, a, {{"new.txt", "untracked\n"}});
  EXPECT_EQ(start(a).kind, "merge");
  auto marker = read_pull_marker(a);
  ASSERT_TRUE(marker);
  // Plain git stash push leaves untracked files in place, so there is no entry to record and
  // new.txt stays in the folder during the merge.
  EXPECT_EQ(marker->stash, std::nullopt);
  EXPECT_EQ(repos.sh(a, "git stash list"), "");
}

TEST(GuidedPullStart, ACleanPullCompletesAtOnce) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  // No local commits: a fast-forward.
  auto ff = start(a);
  EXPECT_EQ(ff.kind, "none");
  EXPECT_EQ(ff.message, "Pulled, and nothing needed choosing after all.");
  EXPECT_EQ(ff.changed, std::vector<std::string>{"a.md"});
  // With no uncommitted work the merge is the first command logged, with no stash before it.
  EXPECT_EQ(ff.log.find("$ git merge --ff-only -- origin/main\n"), 0u) << ff.log;
  EXPECT_EQ(rev(repos, a, "HEAD"), rev(repos, a, "origin/main"));
  EXPECT_FALSE(read_pull_marker(a));

  // Local commits and uncommitted work that does not overlap: a merge commit, the work back.
  commit_files(repos, repos.b(), {{"c.md", "c\n"}}, true);
  // c.md on B's side and d.md on A's make the histories diverge without a shared file, so git
  // merges them unaided.
  commit_files(repos, a, {{"d.md", "d\n"}}, false);
  write_files(repos, a, {{"b.md", "edited\n"}});
  repos.sh(a, "git fetch -q");
  auto merged = start(a);
  EXPECT_EQ(merged.kind, "none");
  EXPECT_EQ(merged.message, "Pulled, and nothing needed choosing after all.");
  // The list covers both sides of the merge: c.md from B and d.md from A's own commit. The
  // uncommitted edit to b.md is not part of it.
  EXPECT_EQ(merged.changed, (std::vector<std::string>{"c.md", "d.md"}));
  // The output is the commit's id followed by its parents' ids, so three words mean a merge commit
  // with two parents.
  EXPECT_EQ(repos.sh(a, "git rev-list --parents -n1 HEAD | wc -w | tr -d ' '"), "3\n");
  EXPECT_EQ(testing::read_file(a / "b.md"), "edited\n");
  EXPECT_EQ(repos.sh(a, "git stash list"), "");
  EXPECT_FALSE(read_pull_marker(a));
  EXPECT_NE(merged.log.find("$ git stash drop -q stash@{0}\n"), std::string::npos) << merged.log;
  EXPECT_TRUE(merged.unreadable.empty());

  // Each side adds an author to a note, lines apart: git merges them, and the note is named.
  const auto post = [](const std::string& after_title, const std::string& at_end) {
    // The two slots lie on either side of the description and draft lines, which keeps the two
    // additions from meeting in one conflicting hunk.
    return "---\ntitle: T\n" + after_title + "description: D\ndraft: false\n" + at_end + "---\nbody\n";
  };
  commit_files(repos, a, {{"post.md", post("", "")}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"post.md", post("", "author: B\n")}}, true);
  commit_files(repos, a, {{"post.md", post("author: A\n", "")}}, false);
  repos.sh(a, "git fetch -q");
  auto twice = start(a);
  EXPECT_EQ(twice.kind, "none") << twice.log;
  // The merged text has no conflict markers, yet its header now holds "author: A" and "author: B",
  // the same key twice, so the note is reported although the pull completed.
  EXPECT_EQ(twice.unreadable, std::vector<std::string>{"post.md"});
}

TEST(GuidedPullStart, SavedWorkOnThePulledLinesWaitsAsAStash) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  // There is no local commit here, so the merge itself fast-forwards and the conflict arises only
  // when the stash is applied onto "theirs".
  write_files(repos, a, {{"a.md", "l1\nsaved\nl3\n"}});
  auto state = start(a);
  EXPECT_EQ(state.kind, "stash");
  EXPECT_EQ(state.message, "Your unsaved changes to a.md overlap with the pulled ones. Choose which to keep; "
                           "whatever you choose stays uncommitted, ready for Publish.");
  ASSERT_EQ(state.files.size(), 1u);
  EXPECT_EQ(state.files[0].mine, "l1\nsaved\nl3\n");
  EXPECT_NE(state.log.find("$ git stash apply -- "), std::string::npos) << state.log;
  EXPECT_TRUE(read_pull_marker(a));
  // A conflicting apply must not drop the entry, which still holds the work as it was before the
  // pull.
  EXPECT_EQ(repos.sh(a, "git stash list | wc -l | tr -d ' '"), "1\n");
}

TEST(GuidedPullStart, RefusesWhatItCannotStart) {
  GitRepos repos;
  const auto a = repos.a();
  // An empty folder of this name is enough for the repository to count as being in a rebase.
  repos.sh(a, "mkdir .git/rebase-merge");
  EXPECT_EQ(git_conflicts_start(a.string()).error(),
            "Git is in the middle of a rebase in this repository. Finish it or abort it in a terminal first. Wexa "
            "left it alone.");
  repos.sh(a, "rmdir .git/rebase-merge && git branch -q --unset-upstream");
  EXPECT_EQ(git_conflicts_start(a.string()).error(),
            "This branch is not linked to a branch on the remote, so there is nothing to resolve against.");
  EXPECT_EQ(git_conflicts_start("/").error(), "That location is outside the open project.");
  EXPECT_FALSE(read_pull_marker(a));
}

TEST(GuidedPullStart, AMergeFailingWithoutConflictsPutsEverythingBack) {
  GitRepos repos;
  const auto a = repos.a();
  commit_files(repos, repos.b(), {{"new.md", "from b\n"}}, true);
  repos.sh(a, "git fetch -q");
  // The untracked new.md blocks the merge, since git will not overwrite it, and the edit to a.md
  // makes sure that a stash has to be undone as well.
  write_files(repos, a, {{"new.md", "in the way\n"}, {"a.md", "edited\n"}});
  const auto before = repo_snapshot(repos, a);
  auto state = git_conflicts_start(a.string());
  ASSERT_FALSE(state);
  const std::string lead = "Git could not merge, so Wexa put everything back. Nothing changed.\n\n$ git stash push";
  // The sentence comes first, then a blank line and the log, which begins with the stash.
  EXPECT_EQ(state.error().substr(0, lead.size()), lead);
  EXPECT_NE(state.error().find("$ git merge --ff-only -- origin/main\n"), std::string::npos);
  EXPECT_FALSE(read_pull_marker(a));
  EXPECT_EQ(repo_snapshot(repos, a), before);
}

TEST(GuidedPullStart, ARecordThatCannotBeWrittenPutsTheWorkBack) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  write_files(repos, a, {{"b.md", "edited\n"}});
  // A folder in the record's place makes writing the record fail after the work has been stashed.
  repos.sh(a, "mkdir .git/wexa-pull.json");
  const auto before = repo_snapshot(repos, a);
  EXPECT_EQ(git_conflicts_start(a.string()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(repo_snapshot(repos, a), before);

  // When the pop fails too, the work stays in the stash, and the answer says where.
  repos.install_shim("pop");
  EXPECT_EQ(git_conflicts_start(a.string()).error(),
            "Is a directory (os error 21) Your uncommitted changes are safe in git's stash: run `git stash pop` in "
            "a terminal to get them.");
  EXPECT_EQ(repos.sh(a, "git stash list --format=%gs"), "On main: Wexa: your changes while resolving a pull\n");
}

TEST(GuidedPullStart, AStashThatWillNotApplyKeepsRecordAndEntry) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  write_files(repos, a, {{"b.md", "edited\n"}});
  repos.install_shim("apply");
  auto state = start(a);
  EXPECT_EQ(state.kind, "stash");
  // No files are listed because the apply failed outright and left no conflicts to choose between;
  // the kind alone tells this wait from a finished pull.
  EXPECT_TRUE(state.files.empty());
  EXPECT_EQ(state.message, "Pulled, but Git could not put your uncommitted changes back, so they are still in git's "
                           "stash. Cancel pull puts everything back as it was before the pull.");
  EXPECT_EQ(state.changed, std::vector<std::string>{"a.md"});
  EXPECT_TRUE(read_pull_marker(a));
  const auto stashed = repos.sh(a, "git stash list --format=%H");
  EXPECT_NE(stashed, "");

  // Finishing keeps the entry that never came back, and says so.
  repos.restore_path();
  // The list of choices is empty because the waiting state offered no files.
  auto done = git_conflicts_finish(a.string(), {});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->message, "Done. Your set-aside changes are still in git's stash: run `git stash pop` in a "
                           "terminal to get them.");
  // The same id shows that the original entry was kept, not dropped and stashed anew.
  EXPECT_EQ(repos.sh(a, "git stash list --format=%H"), stashed);
  EXPECT_FALSE(read_pull_marker(a));
}

TEST(GuidedPullStart, CancelAfterAStashThatWillNotApplyRestoresTheStart) {
  GitRepos repos;
  const auto a = repos.a();
  remote_changes_line_2(repos, "a.md");
  write_files(repos, a, {{"b.md", "edited\n"}});
  const auto before = repo_snapshot(repos, a);
  repos.install_shim("apply");
  EXPECT_EQ(start(a).kind, "stash");
  repos.restore_path();
  auto cancelled = git_conflicts_cancel(a.string());
  ASSERT_TRUE(cancelled) << cancelled.error();
  // Cancelling has to undo a merge that already succeeded as well as bring back the edit to b.md,
  // using the entry the failed apply left behind.
  EXPECT_EQ(repo_snapshot(repos, a), before);
  EXPECT_FALSE(read_pull_marker(a));
}

}  // namespace
}  // namespace wexa
