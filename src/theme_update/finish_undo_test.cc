/*
 * Runs the end of a theme update against real git repositories. A test stores a small pending
 * update, applies it, imitates what install and build leave behind, then finishes or undoes it and
 * reads the outcome from git log, show and status. The lists returned by one step are fed to the
 * next, as the commands require. The pending and unfinished updates live outside the fixture, so
 * they are cleared after each test.
 */
#include "theme_update/finish_undo.h"

#include <gtest/gtest.h>

#include "theme_update/apply.h"
#include "theme_update/prepare.h"
#include "tests/support/git_repos.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::read_file;
using Texts = std::vector<std::string>;

Texts texts_of(const ordered_json& list) {
  Texts out;
  for (const auto& v : list) out.push_back(v.get<std::string>());
  return out;
}

class ThemeFinishUndo : public ::testing::Test {
 protected:
  // Both lock files, the post and the notes are committed up front, so later edits to them show as
  // changes to tracked files.
  void SetUp() override {
    site = repos.a();
    git("mkdir -p src/content && echo post > src/content/post.md && echo v1 > pnpm-lock.yaml && echo y1 > yarn.lock && "
        "echo n > notes.txt && git add -A && git commit -qm site");
  }
  // Drops whatever a test left stored; otherwise the next test could finish or apply an update
  // that belongs to this one.
  void TearDown() override {
    (void)take_pending_theme_update();
    (void)take_unfinished_theme_update();
  }
  std::string git(std::string_view script) { return repos.sh(site, script); }
  // Applies a => "theme a", adds src/new.ts; answers {before, touched, added, ...}.
  ordered_json apply(bool github = false) {
    PendingThemeUpdate p;
    p.root = site;
    p.theme.id = "fenwa";
    p.theme.name = "Fenwa";
    if (!github) p.theme.source.kind = ThemeSource::Kind::ReleaseServer;
    else p.theme.source.repo = "owner/fenwa";
    p.to = "1.1.0";
    // One entry overwrites a file the repository already has and the other creates one, so undoing
    // has to both restore and delete.
    p.plan.entries = {{"a.md", "theme a\n", PlanEntryKind::Updated}, {"src/new.ts", "new\n", PlanEntryKind::Added}};
    p.release = "release zip";
    p.kept_paths = {"src/content"};
    store_pending_theme_update(std::move(p));
    auto r = theme_apply(site.string());
    EXPECT_TRUE(r) << r.error();
    return r ? *r : ordered_json();
  }
  Result finish(const ordered_json& applied) {
    return theme_finish(site.string(), texts_of(applied["touched"]), texts_of(applied["added"]), "Update Fenwa to 1.1.0",
                        data.path());
  }
  Result undo(const ordered_json& applied, bool committed, const ordered_json& lists) {
    // before comes from applying, while the lists may come from applying or from finishing,
    // depending on how far the test got.
    return theme_undo(site.string(), applied["before"].get<std::string>(), texts_of(lists["touched"]),
                      texts_of(lists["added"]), committed, "Undo the Fenwa 1.1.0 update");
  }
  // What install and build leave: a rewritten lock, a new build file, output in skipped folders.
  void install_and_build() {
    // gen is outside the skipped folders and should be committed; dist and node_modules are inside
    // them and should stay untracked.
    git("echo v2 > pnpm-lock.yaml && mkdir -p gen dist node_modules/x && echo out > gen/out.txt && echo d > dist/x && "
        "echo m > node_modules/x/y");
  }

  testing::GitRepos repos;
  testing::TempDir data;
  std::filesystem::path site;
};

TEST_F(ThemeFinishUndo, FinishCommitsWhatTheUpdateWroteOrCaused) {
  git("echo 'my lock' > pnpm-lock.yaml && echo 'my notes' > notes.txt");  // the user's, before the update
  auto applied = apply();
  install_and_build();
  git("echo 'edited after' > src/content/post.md");
  auto r = finish(applied);
  ASSERT_TRUE(r) << r.error();
  // The lock file is committed although the user had changed it beforehand, because lock files are
  // taken whenever they differ. notes.txt was changed beforehand too and stays out.
  EXPECT_EQ(r->dump(), R"({"touched":["a.md","gen/out.txt","pnpm-lock.yaml","src/new.ts"],)"
                       R"("added":["gen/out.txt","src/new.ts"]})");
  EXPECT_EQ(git("git log -1 --format=%s"), "Update Fenwa to 1.1.0\n");
  EXPECT_EQ(git("git show --name-only --format= HEAD"), "a.md\ngen/out.txt\npnpm-lock.yaml\nsrc/new.ts\n");
  // What remains is the user's notes, the post under a kept path and the output in skipped
  // folders, all uncommitted.
  EXPECT_EQ(git("git status --porcelain --untracked-files=all"),
            " M notes.txt\n M src/content/post.md\n?? dist/x\n?? node_modules/x/y\n");
  EXPECT_EQ(read_file(data / "theme-releases/fenwa-1.1.0.zip"), "release zip");
  EXPECT_FALSE(take_unfinished_theme_update());
}

TEST_F(ThemeFinishUndo, FinishWithoutARecordCommitsTouchedAndLockFilesOnly) {
  auto applied = apply(/*github=*/true);
  (void)take_unfinished_theme_update();  // as after a restart
  install_and_build();
  git("echo y2 > yarn.lock");
  auto r = finish(applied);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(texts_of((*r)["touched"]), (Texts{"a.md", "pnpm-lock.yaml", "src/new.ts", "yarn.lock"}));
  EXPECT_EQ(texts_of((*r)["added"]), Texts{"src/new.ts"});
  EXPECT_EQ(git("git show --name-only --format= HEAD"), "a.md\npnpm-lock.yaml\nsrc/new.ts\nyarn.lock\n");
  EXPECT_FALSE(std::filesystem::exists(data / "theme-releases"));
}

TEST_F(ThemeFinishUndo, AGitHubThemeIsNeverCached) {
  auto applied = apply(/*github=*/true);
  ASSERT_TRUE(finish(applied));
  // The stored update does carry release bytes, so a missing folder shows that the kind of source
  // prevented the write.
  EXPECT_FALSE(std::filesystem::exists(data / "theme-releases"));
}

TEST_F(ThemeFinishUndo, UndoAfterFinishCommitsExactlyTheReturn) {
  const auto start = git("git rev-parse HEAD");
  auto applied = apply();
  install_and_build();
  auto finished = finish(applied);
  ASSERT_TRUE(finished) << finished.error();
  auto r = undo(applied, true, *finished);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nullptr);
  EXPECT_EQ(git("git log -1 --format=%s"), "Undo the Fenwa 1.1.0 update\n");
  EXPECT_EQ(git("git show --name-only --format= HEAD"), "a.md\ngen/out.txt\npnpm-lock.yaml\nsrc/new.ts\n");
  // substr keeps the 40 digits of the commit id and drops the line break, which would split the
  // shell command. An empty diff means the two commits hold the same files.
  EXPECT_EQ(git("git diff --name-only " + start.substr(0, 40) + " HEAD"), "");
  EXPECT_EQ(read_file(site / "a.md"), "one\n");
  EXPECT_FALSE(std::filesystem::exists(site / "src/new.ts"));
}

TEST_F(ThemeFinishUndo, UndoBeforeFinishPutsBackWithoutACommit) {
  auto applied = apply();
  // yarn.lock is not in the applied lists, so undoing has to find it by itself. The staged
  // src/new.ts has to leave the index as well as the disk.
  git("echo y2 > yarn.lock && git add src/new.ts");  // the install's lock; an add that a failed finish left
  const auto head = git("git rev-parse HEAD");
  ASSERT_TRUE(undo(applied, false, applied));
  // With committed false the files go back but no commit is made, so HEAD must not move.
  EXPECT_EQ(git("git rev-parse HEAD"), head);
  EXPECT_EQ(read_file(site / "yarn.lock"), "y1\n");
  EXPECT_FALSE(std::filesystem::exists(site / "src/new.ts"));
  EXPECT_EQ(git("git status --porcelain --untracked-files=all"), "");
  EXPECT_FALSE(take_unfinished_theme_update());
}

TEST_F(ThemeFinishUndo, ASiteInASubfolderCommitsItsOwnPaths) {
  const auto repo = site;
  git("mkdir site && echo one > site/a.md && echo v1 > site/pnpm-lock.yaml && echo top > top.md && "
      "git add -A && git commit -qm sub && echo 'top edit' > top.md");
  // From here git() and the commands run in the subfolder, while the checks through repos.sh look
  // from the top of the repository.
  site = repo / "site";
  auto applied = apply();
  git("echo v2 > pnpm-lock.yaml");
  auto finished = finish(applied);
  ASSERT_TRUE(finished) << finished.error();
  // git reports paths from the repository top, hence the site/ prefix that the touched list does
  // not have. The edited top.md outside the site must not be swept in.
  EXPECT_EQ(repos.sh(repo, "git show --name-only --format= HEAD"), "site/a.md\nsite/pnpm-lock.yaml\nsite/src/new.ts\n");
  ASSERT_TRUE(undo(applied, true, *finished));
  EXPECT_EQ(repos.sh(repo, "git show --name-only --format= HEAD"), "site/a.md\nsite/pnpm-lock.yaml\nsite/src/new.ts\n");
  EXPECT_EQ(read_file(site / "pnpm-lock.yaml"), "v1\n");
  EXPECT_EQ(repos.sh(repo, "git status --porcelain"), " M top.md\n");
}

TEST_F(ThemeFinishUndo, UndoTakesOnlyACommitId) {
  // "a~1" and "a b" start with a hexadecimal digit, so the check has to cover the whole text and
  // not just its beginning.
  for (const char* bad : {"a~1", "a b", "", "-p", "HEAD"})
    EXPECT_EQ(theme_undo(site.string(), bad, {}, {}, false, "m").error(), "invalid commit") << bad;
  // Mixed case passes the digit check. The id names no commit here, so the call still fails, but
  // with a later error.
  auto mixed = theme_undo(site.string(), "ABCdef", {}, {}, false, "m");
  ASSERT_FALSE(mixed);
  EXPECT_NE(mixed.error(), "invalid commit");
}

}  // namespace
}  // namespace wexa
