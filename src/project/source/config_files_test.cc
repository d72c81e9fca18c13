/*
 * Checks the configuration lookup and the note search against real temporary folders. The lookup
 * tests put several candidates on disk and expect list order to decide. The note tests build small
 * trees, some with links and loops, and compare the answer at a given depth.
 */
#include "project/source/config_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The preferred file is written last, so neither creation order nor listing order can explain the
// result.
TEST(ConfigCandidates, ContentConfigOrder) {
  EXPECT_EQ(kContentConfigCandidates.size(), 10u);
  TempDir site;
  site.write("src/content/config.ts", "");
  site.write("src/content.config.ts", "");
  EXPECT_EQ(find_first_existing(site.path(), kContentConfigCandidates), (site / "src/content.config.ts").string());
}

TEST(FindFirstExisting, PassesOverFoldersAndAnswersNothingWhenNoneExists) {
  TempDir site;
  site.mkdir("astro.config.mjs");
  EXPECT_EQ(find_first_existing(site.path(), kAstroConfigCandidates), std::nullopt);
  site.write("astro.config.js", "");
  EXPECT_EQ(find_first_existing(site.path(), kAstroConfigCandidates), (site / "astro.config.js").string());
  // A link to a file counts as the file.
  fs::create_symlink(site / "astro.config.js", site / "astro.config.ts");
  // The ".ts" name stands before ".js" in the list, and the answer is the link's own path, not its
  // target's.
  EXPECT_EQ(find_first_existing(site.path(), kAstroConfigCandidates), (site / "astro.config.ts").string());
}

TEST(DirHasNotes, FollowsTheNoteRulesAndSkipLists) {
  // Each level entered uses up one depth: with 4, "a/b/c/d" is reached at depth 0 and its files
  // are still read, so "e.md" counts. A folder "e" met there is not entered, which hides "f.md".
  const struct { std::vector<const char*> files; int depth; bool want; } cases[] = {
      {{"_draft.md"}, 4, false},
      {{"NOTES.MD"}, 0, true},
      {{"a.Markdown"}, 0, true},
      {{"a.mdx.txt", "readme"}, 4, false},
      {{"node_modules/x/a.md"}, 4, false},
      {{".obsidian/a.md"}, 4, false},
      {{"_partials/a.md"}, 4, false},
      {{"dist/a.md", "target/b.md", ".astro/c.md"}, 4, false},
      {{"Dist/a.md"}, 4, true},
      {{"sub/a.md"}, 0, false},
      {{"sub/a.md"}, 1, true},
      {{"a/b/c/d/e.md"}, 4, true},
      {{"a/b/c/d/e/f.md"}, 4, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (auto f : c.files) dir.write(f, "# x");
    EXPECT_EQ(dir_has_notes(dir.path(), c.depth), c.want) << c.files[0] << " depth " << c.depth;
  }
  EXPECT_FALSE(dir_has_notes("/nonexistent/wexa-none", 4));
}

TEST(DirHasNotes, FollowsFolderLinksAndEndsOnALoop) {
  TempDir dir;
  dir.write("elsewhere/deep/a.md", "");
  dir.mkdir("content/blog");
  fs::create_directory_symlink(dir / "elsewhere", dir / "content/blog/linked");
  EXPECT_TRUE(dir_has_notes(dir / "content", 4));

  TempDir loop;
  loop.mkdir("a/b");
  fs::create_directory_symlink(loop / "a", loop / "a/b/up");
  fs::create_directory_symlink(loop.path(), loop / "a/root");
  // Neither link leads to a note, so the walk must exhaust the tree. A limit of 100 is far deeper
  // than the real folders, leaving the guard to end the loops.
  EXPECT_FALSE(dir_has_notes(loop.path(), 100));
}

}  // namespace
}  // namespace wexa
