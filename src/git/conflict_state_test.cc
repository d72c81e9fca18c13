/*
 * Runs the conflict reader against real git repositories, made afresh in each test that needs
 * them. Two clones commit different versions of a file, one then merges or applies a stash until
 * git stops, and the test reads the resulting state. In commit_files the last argument is true for
 * the commits that the other clone goes on to fetch or pull. The order of the git commands
 * matters, since each scene builds on the history left by the one before.
 */
#include "git/conflict_state.h"

#include <gtest/gtest.h>

#include "git/repo_state.h"
#include "vault/gate.h"
#include "tests/support/pull_conflicts.h"

namespace wexa {
namespace {

using testing::commit_files;
using testing::GitRepos;
using testing::rev;

// The length is spelled out because a NUL sits among the bytes and would end the literal early.
// Neither string is valid UTF-8, which is what makes the reader treat them as binary.
const std::string kPngA = std::string("\x89PNG\r\n\x1a\n\0\xff\x01", 11);
const std::string kPngB = std::string("\x89PNG\r\n\x1a\n\0\xfe\x02", 11);

// On an error the check fails with its sentence, and the empty state lets the test carry on
// without reading a missing value.
ConflictState conflicts(const std::filesystem::path& root) {
  auto state = git_conflicts(root.string());
  EXPECT_TRUE(state) << state.error();
  return state.value_or(ConflictState{});
}

// A and B both change `path` from the shared "l1\nl2\nl3\n"; A has fetched B's change and
// merged it, so the merge stops on the conflict.
void merge_conflict(const GitRepos& repos, const std::string& path, const std::string& mine, const std::string& theirs) {
  commit_files(repos, repos.a(), {{path, "l1\nl2\nl3\n"}}, true);
  // B needs the shared version before changing it, or the two changes would have no common base.
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{path, theirs}}, true);
  commit_files(repos, repos.a(), {{path, mine}}, false);
  repos.sh_any(repos.a(), "git fetch -q && git merge -q origin/main");
}

// Only opening markers count, and a file without any still gives 1. In the last row the eight
// characters alone are enough, and the line without an ending makes the third.
TEST(ConflictRegions, CountsMarkerLinesOfEightCharactersOrMore) {
  struct Case {
    std::string_view working;
    std::uint64_t regions;
  } cases[] = {
      {"", 1},
      {"plain text\n", 1},
      {"<<<<<<< mine\nx\n=======\ny\n>>>>>>> theirs\n", 1},
      {"<<<<<<< a\r\n1\r\n=======\r\n2\r\n>>>>>>> b\r\n<<<<<<< a\r\n3\r\n>>>>>>> b\r\n", 2},
      {"<<<<<<<\n<<<<<<<\r\n", 1},        // under eight characters never counts
      {" <<<<<<< a\n<<<<<<< ", 1},        // only at the start of a line; the last line counts
      {"<<<<<<< \n<<<<<<< \r\n<<<<<<< x", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(count_conflict_regions(c.working), c.regions) << c.working;
}

TEST(GitConflicts, OutsideARepositoryOrWithNothingWaitingIsTheEmptyState) {
  GitRepos repos;
  auto plain = repos.tmp().mkdir("plain");
  // Comparing the dumped text also fixes the order of the keys and shows that "unreadable" is left
  // out while empty.
  EXPECT_EQ(conflict_state_json(conflicts(plain)).dump(),
            R"({"kind":"none","files":[],"message":"","changed":[],"log":"","renamed":[]})");
  EXPECT_EQ(conflict_state_json(conflicts(repos.a())).dump(),
            R"({"kind":"none","files":[],"message":"","changed":[],"log":"","renamed":[]})");
  EXPECT_EQ(git_conflicts("/").error(), "That location is outside the open project.");

  // A record alone: no merge, so the waiting pull is of kind "stash", with no files.
  ASSERT_TRUE(write_pull_marker(repos.a(), {rev(repos, repos.a(), "HEAD"), std::nullopt, "origin/main"}));
  auto recorded = conflicts(repos.a());
  EXPECT_EQ(recorded.kind, "stash");
  EXPECT_TRUE(recorded.files.empty());
}

TEST(GitConflicts, ADeletionIsANullSideThatStaysText) {
  GitRepos repos;
  commit_files(repos, repos.b(), {{"a.md", "one\nchanged\n"}}, true);
  // kGone in place of the content makes this commit delete the file, so the index has no stage 2
  // for it.
  commit_files(repos, repos.a(), {{"a.md", std::string(testing::kGone)}}, false);
  repos.sh_any(repos.a(), "git fetch -q && git merge -q origin/main");
  auto state = conflicts(repos.a());
  EXPECT_EQ(state.kind, "merge");
  ASSERT_EQ(state.files.size(), 1u);
  const auto& f = state.files[0];
  EXPECT_EQ(f.path, "a.md");
  EXPECT_EQ(f.mine, std::nullopt);
  EXPECT_EQ(f.theirs, "one\nchanged\n");
  EXPECT_TRUE(f.text);
  EXPECT_FALSE(f.has_mine);
  EXPECT_TRUE(f.has_theirs);
  // For a deletion against a change git leaves the surviving text in the tree without markers, so
  // this is the floor of 1.
  EXPECT_EQ(f.regions, 1u);
}

TEST(GitConflicts, ABinaryFileHasBothSidesButShowsNoText) {
  GitRepos repos;
  commit_files(repos, repos.a(), {{"img.png", kPngA}}, true);
  repos.sh(repos.b(), "git pull -q 2>/dev/null");
  commit_files(repos, repos.b(), {{"img.png", kPngB}}, true);
  // Differs from both the shared bytes and B's, so git cannot settle the file by itself.
  commit_files(repos, repos.a(), {{"img.png", kPngA + "x"}}, false);
  repos.sh_any(repos.a(), "git fetch -q && git merge -q origin/main");
  auto state = conflicts(repos.a());
  ASSERT_EQ(state.files.size(), 1u);
  const auto& f = state.files[0];
  EXPECT_FALSE(f.text);
  EXPECT_EQ(f.mine, std::nullopt);
  EXPECT_EQ(f.theirs, std::nullopt);
  EXPECT_EQ(f.working, std::nullopt);
  EXPECT_TRUE(f.has_mine);
  EXPECT_TRUE(f.has_theirs);
  EXPECT_EQ(f.regions, 1u);
  // Asked for directly, the stage gives its bytes untouched, NUL included; the text check belongs
  // to load_conflict_state.
  EXPECT_EQ(show_index_stage(repos.a(), 3, "img.png"), kPngB);
  EXPECT_EQ(show_index_stage(repos.a(), 1, "missing.png"), std::nullopt);
}

TEST(GitConflicts, KindsSwapTheSidesAndCrLfMarkersCount) {
  GitRepos repos;
  merge_conflict(repos, "a.md", "l1\nmine\nl3\n", "l1\ntheirs\nl3\n");
  auto merge = conflicts(repos.a());
  ASSERT_EQ(merge.files.size(), 1u);
  EXPECT_EQ(merge.kind, "merge");
  EXPECT_EQ(merge.files[0].mine, "l1\nmine\nl3\n");
  EXPECT_EQ(merge.files[0].theirs, "l1\ntheirs\nl3\n");
  EXPECT_TRUE(merge.files[0].working->starts_with("l1\n<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> "));
  // Writing the file leaves the index alone, so the path stays unmerged and only the marker count
  // changes.
  testing::write_files(repos, repos.a(), {{"a.md", "<<<<<<< a\r\nx\r\n=======\r\n>>>>>>> b\r\n<<<<<<< a\r\n"}});
  EXPECT_EQ(conflicts(repos.a()).files[0].regions, 2u);

  // The saved work put back onto the pulled state: stage 3 is the user's.
  repos.sh(repos.a(), "git merge --abort && git reset -q --hard origin/main~1");
  testing::write_files(repos, repos.a(), {{"a.md", "l1\nsaved\nl3\n"}});
  repos.sh(repos.a(), "git stash -q && git merge -q --ff-only origin/main");
  repos.sh_any(repos.a(), "git stash apply -q");
  auto stash = conflicts(repos.a());
  EXPECT_EQ(stash.kind, "stash");
  ASSERT_EQ(stash.files.size(), 1u);
  EXPECT_EQ(stash.files[0].mine, "l1\nsaved\nl3\n");
  EXPECT_EQ(stash.files[0].theirs, "l1\ntheirs\nl3\n");
}

TEST(GitConflicts, ASiteInASubfolderReadsItsWorkingFilesUnderTheTop) {
  GitRepos repos;
  merge_conflict(repos, "site/a.md", "l1\nmine\nl3\n", "l1\ntheirs\nl3\n");
  auto state = conflicts(repos.a() / "site");
  ASSERT_EQ(state.files.size(), 1u);
  // The path stays relative to the top though the site was asked about; joined to the site it
  // would point at site/site/a.md.
  EXPECT_EQ(state.files[0].path, "site/a.md");
  EXPECT_EQ(state.files[0].mine, "l1\nmine\nl3\n");
  ASSERT_TRUE(state.files[0].working);
  EXPECT_TRUE(state.files[0].working->find("<<<<<<< HEAD\nmine\n") != std::string::npos);

  // When only the site is the open project, its files still show and the rest stays unread.
  commit_files(repos, repos.b(), {{"top.md", "theirs\n"}}, true);
  // The merge is begun again so that a second file, beside the site, is in conflict too.
  repos.sh(repos.a(), "git merge --abort");
  commit_files(repos, repos.a(), {{"top.md", "mine\n"}}, false);
  repos.sh_any(repos.a(), "git fetch -q && git merge -q origin/main");
  // The top now lies outside the open project, so working files are confined to the site. top.md
  // loses its working text, but its sides still come from the index.
  set_open_project(repos.a() / "site", std::nullopt);
  auto in_site = conflicts(repos.a() / "site");
  ASSERT_EQ(in_site.files.size(), 2u);
  EXPECT_EQ(in_site.files[0].path, "site/a.md");
  EXPECT_TRUE(in_site.files[0].working);
  EXPECT_EQ(in_site.files[1].path, "top.md");
  EXPECT_EQ(in_site.files[1].working, std::nullopt);
  EXPECT_EQ(in_site.files[1].mine, "mine\n");
  // With the wide project back, the limit is the top of the repository again. The link's target
  // below is inside the project but outside that top, and is still refused.
  set_open_project(repos.tmp().path(), std::nullopt);

  // A working file that leads out of the tree is not shown.
  auto outside = repos.tmp().write("outside.md", "secret\n");
  repos.sh(repos.a(), "rm site/a.md && ln -s " + outside.string() + " site/a.md");
  EXPECT_EQ(conflicts(repos.a() / "site").files[0].working, std::nullopt);
}

}  // namespace
}  // namespace wexa
