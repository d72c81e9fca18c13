/*
 * Runs theme_apply, restore_paths and tracked_paths against real git repositories, so the checks
 * read files on disk and git's own log, index and status. A test stores a prepared update by hand,
 * applies it, then compares the answer, the site's files and the unfinished update left for the
 * finishing step. The pending and unfinished updates are held per process rather than per site,
 * which is why several tests check who may take them and when they are used up.
 */
#include "theme_update/apply.h"

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "theme_update/prepare.h"
#include "tests/support/git_repos.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::read_file;

// Stands in for the preparing step: stores a ready-made pending update, so a test chooses exactly
// which paths are written and removed.
class ThemeApply : public ::testing::Test {
 protected:
  // Both stores outlive the fixture, so an update left by one test would otherwise be found by the
  // next.
  void TearDown() override {
    (void)take_pending_theme_update();
    (void)take_unfinished_theme_update();
  }
  // `entries` are files to write and `removed` files to delete, both relative to `root`. The root
  // is stored with the update because theme_apply compares it with the site it is called for.
  void prepared(const std::filesystem::path& root, std::vector<PlanEntry> entries,
                std::vector<std::string> removed = {}) {
    PendingThemeUpdate p;
    p.root = root;
    p.theme.id = "fenwa";
    p.theme.name = "Fenwa";
    p.to = "1.1.0";
    p.plan.entries = std::move(entries);
    p.plan.removed = std::move(removed);
    p.release = "zip";
    p.kept_paths = {"src/content"};
    store_pending_theme_update(std::move(p));
  }
  std::string git(const std::filesystem::path& at, std::string_view script) { return repos.sh(at, script); }

  testing::GitRepos repos;
};

TEST_F(ThemeApply, WritesWithoutACommitWhenNothingIsPending) {
  const auto site = repos.a();
  // Ends with git's LF, which the substr below cuts off before the hash goes into the expected
  // JSON.
  const auto head = git(site, "git rev-parse HEAD");
  // gone.md is not among the site's files: removing a file that is already missing must not fail,
  // and it still counts as touched.
  prepared(site, {{"a.md", "new a\n", PlanEntryKind::Updated}, {"src/deep/new.ts", "n", PlanEntryKind::Added}},
           {"gone.md"});
  auto r = theme_apply(site.string());
  ASSERT_TRUE(r) << r.error();
  // "touched" joins written and removed paths in one sorted list; "added" holds just the new file.
  EXPECT_EQ(r->dump(), R"({"before":")" + head.substr(0, head.size() - 1) +
                           R"(","touched":["a.md","gone.md","src/deep/new.ts"],"added":["src/deep/new.ts"],)"
                           R"("theme":"Fenwa","to":"1.1.0"})");
  // a.md had no uncommitted edits, so HEAD itself can serve as "before" and no commit is made.
  EXPECT_EQ(git(site, "git rev-parse HEAD"), head);
  EXPECT_EQ(read_file(site / "a.md"), "new a\n");
  EXPECT_EQ(read_file(site / "src/deep/new.ts"), "n");
  auto unfinished = take_unfinished_theme_update();
  ASSERT_TRUE(unfinished);
  EXPECT_EQ(unfinished->to, "1.1.0");
  EXPECT_EQ(unfinished->release, "zip");
  EXPECT_TRUE(unfinished->changed_before.empty());

  // The first apply used up the pending update, so a second one has nothing to write.
  EXPECT_EQ(theme_apply(site.string()).error(), "Check for the update again first.");
}

// The site is a folder inside the repository here, so git speaks of "site/x.md" where the plan and
// the unfinished update say "x.md".
TEST_F(ThemeApply, CommitsTouchedWorkFirstAndLeavesTheRest) {
  const auto repo = repos.a();
  git(repo, "mkdir site && echo x > site/x.md && echo o > site/other.md && git add -A && git commit -qm site && "
            "echo 'x edited' > site/x.md && echo u > site/untracked.md && echo 'o edited' > site/other.md");
  const auto site = repo / "site";
  prepared(site, {{"untracked.md", "theme u\n", PlanEntryKind::Replaced}, {"x.md", "theme x\n", PlanEntryKind::Replaced}});
  auto r = theme_apply(site.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(git(repo, "git log -1 --format=%s"), "Before theme update\n");
  // untracked.md is committed too although git did not know it: the theme is about to overwrite
  // it, and the commit is the one place its old text survives. other.md is not touched by the
  // update and stays out.
  EXPECT_EQ(git(repo, "git show --name-only --format= HEAD"), "site/untracked.md\nsite/x.md\n");
  EXPECT_EQ(git(repo, "git show HEAD:site/x.md"), "x edited\n");
  EXPECT_EQ((*r)["before"], git(repo, "git rev-parse HEAD").substr(0, 40));
  // Both entries replace files that exist, so an undo has none to delete.
  EXPECT_EQ((*r)["added"], ordered_json::array());
  // The theme's own writes are left uncommitted, next to the user's edit of other.md.
  EXPECT_EQ(git(repo, "git status --porcelain"), " M site/other.md\n M site/untracked.md\n M site/x.md\n");
  auto unfinished = take_unfinished_theme_update();
  ASSERT_TRUE(unfinished);
  // Just the work that was still uncommitted when the theme's files were written; the touched
  // files had been committed by then.
  EXPECT_EQ(unfinished->changed_before, std::set<std::string>{"other.md"});
}

// Calling for the wrong site also uses the update up, so the right site gets the same refusal
// afterwards.
TEST_F(ThemeApply, APreparedUpdateBelongsToItsSiteAndIsTakenOnce) {
  prepared(repos.a(), {{"a.md", "new\n", PlanEntryKind::Updated}});
  EXPECT_EQ(theme_apply(repos.b().string()).error(), "Check for the update again first.");
  EXPECT_EQ(theme_apply(repos.a().string()).error(), "Check for the update again first.");
  EXPECT_EQ(read_file(repos.a() / "a.md"), "one\n");
  // Nothing is pending by now, yet the answer is the system's error: the folder is looked at
  // before the pending update.
  EXPECT_EQ(theme_apply((repos.tmp() / "nowhere").string()).error(), "No such file or directory (os error 2)");
}

TEST_F(ThemeApply, AFailedWritePutsEverythingBack) {
  const auto site = repos.a();
  // A folder where the theme wants the file src/c.ts makes that write fail. It is empty, so git
  // does not see it.
  git(site, "echo 'my edit' > a.md && mkdir -p src/c.ts");
  // An apply that fails must leave the unfinished update of an earlier one in place.
  store_unfinished_theme_update({{}, "earlier", {}, {}, {}});
  prepared(site, {{"a.md", "theme\n", PlanEntryKind::Updated},
                  {"src/b.ts", "b", PlanEntryKind::Added},
                  {"src/c.ts", "c", PlanEntryKind::Added},
                  {"src/d.ts", "d", PlanEntryKind::Added},
                  {"src/e.ts", "e", PlanEntryKind::Added}});
  auto r = theme_apply(site.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not write src/c.ts: Is a directory (os error 21)\n\nNothing was changed.");
  EXPECT_EQ(read_file(site / "a.md"), "my edit\n");  // as the commit before the update holds it
  EXPECT_EQ(git(site, "git log -1 --format=%s"), "Before theme update\n");
  // b.ts stands before the failing entry in the plan and d.ts after it; neither may remain.
  EXPECT_FALSE(std::filesystem::exists(site / "src/b.ts"));
  EXPECT_FALSE(std::filesystem::exists(site / "src/d.ts"));
  EXPECT_TRUE(std::filesystem::is_directory(site / "src/c.ts"));
  // Clean, because the edit of a.md now sits in the commit and git does not list empty folders.
  EXPECT_EQ(git(site, "git status --porcelain"), "");
  auto unfinished = take_unfinished_theme_update();
  ASSERT_TRUE(unfinished);
  EXPECT_EQ(unfinished->to, "earlier");
}

// A folder of the site swapped for a link leading out while updates are applied: nothing is
// ever written or removed outside, whatever each apply answers.
TEST_F(ThemeApply, AFolderSwappedForALinkNeverTakesWritesOutside) {
  const auto site = repos.a();
  testing::TempDir outside;
  outside.write("t.css", "outside\n");
  outside.write("old.css", "outside\n");
  std::filesystem::create_directories(site / "src/theme");
  // src/theme starts as a real folder and src/swap as the link out; each exchange trades the two
  // names.
  std::filesystem::create_directory_symlink(outside.path(), site / "src/swap");
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  // RENAME_EXCHANGE swaps both names in one step, so src/theme exists at every moment, either as
  // the folder or as the link. A path checked as a folder can therefore be a link by the time it
  // is opened.
  std::thread swapper([&] {
    while (!stop)
      if (::renameat2(AT_FDCWD, (site / "src/theme").c_str(), AT_FDCWD, (site / "src/swap").c_str(), RENAME_EXCHANGE) == 0)
        ++swaps;
  });
  for (int i = 0; i < 30; ++i) {
    // One write straight into the swapped folder, one that needs a new folder below it, and one
    // removal, to cover each way of reaching outside.
    prepared(site, {{"src/theme/t.css", "theme " + std::to_string(i) + "\n", PlanEntryKind::Added},
                    {"src/theme/deep/u.css", "u\n", PlanEntryKind::Added}},
             {"src/theme/old.css"});
    (void)theme_apply(site.string());
    (void)take_unfinished_theme_update();
  }
  // The thread must have ended before the outside folder is checked and the captured locals go
  // away.
  stop = true;
  swapper.join();
  // Without a single successful swap the checks below would prove nothing.
  EXPECT_GT(swaps, 0);
  EXPECT_EQ(read_file(outside / "t.css"), "outside\n");
  EXPECT_EQ(read_file(outside / "old.css"), "outside\n");
  EXPECT_FALSE(std::filesystem::exists(outside / "deep"));
  // Just t.css and old.css: a leftover temporary file would be counted as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(ThemeApply, RestoreAndTrackedPaths) {
  const auto site = repos.a();
  auto tracked = tracked_paths(site, "HEAD");
  ASSERT_TRUE(tracked);
  EXPECT_EQ(*tracked, std::set<std::string>{"a.md"});
  // A well-formed hash that names no object, so the failure is git's own and its text comes back.
  auto missing = tracked_paths(site, "0123456789abcdef0123456789abcdef01234567");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "fatal: not a tree object");
  EXPECT_TRUE(restore_paths(site, "HEAD", {}, {}));

  // A staged new file that never reached a commit leaves the index too.
  git(site, "echo n > n.md && git add n.md && echo changed > a.md");
  // The last path is neither in HEAD nor on disk, and it must not make the restore fail.
  ASSERT_TRUE(restore_paths(site, "HEAD", {"a.md", "n.md", "untracked-elsewhere.md"}, {"n.md"}));
  EXPECT_EQ(read_file(site / "a.md"), "one\n");
  EXPECT_FALSE(std::filesystem::exists(site / "n.md"));
  EXPECT_EQ(git(site, "git status --porcelain"), "");

  // Files the update removed come back as git holds them: an executable stays one, a link a link.
  git(site, "printf 'echo hi\\n' > run.sh && chmod +x run.sh && ln -s a.md l.md && git add run.sh l.md && "
            "git commit -qm more && rm run.sh l.md");
  ASSERT_TRUE(restore_paths(site, "HEAD", {"run.sh", "l.md"}, {}));
  EXPECT_EQ(read_file(site / "run.sh"), "echo hi\n");
  EXPECT_NE(std::filesystem::status(site / "run.sh").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  // is_symlink looks at the link itself; reading the file would follow it to a.md and also pass
  // for a plain copy.
  ASSERT_TRUE(std::filesystem::is_symlink(site / "l.md"));
  EXPECT_EQ(std::filesystem::read_symlink(site / "l.md"), "a.md");
  EXPECT_EQ(git(site, "git status --porcelain"), "");
}

}  // namespace
}  // namespace wexa
