/*
 * Runs both forms of list_vault_files on real temporary folders and checks the paths they give.
 * The order within a folder belongs to the file system, so the tests compare sets, sorted lists or
 * relative positions instead of one fixed sequence. Where a set is compared, the size is checked
 * too, because a set would hide a file listed twice.
 */
#include "vault/vault_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

TEST(VaultFiles, ListsEveryKindOfFileAndLeavesOutDotNamesAndToolFoldersByExactName) {
  TempDir vault;
  // `node_modules` and `Node_Modules` stand side by side here, which needs a file system that
  // tells case apart. Only the exact lower-case names are skipped.
  for (const char* rel : {"top.md", "img/a.png", "data/x.json", "README", ".private.md", ".obsidian/w.json",
                          "node_modules/p/i.js", "dist/i.html", "target/t", ".git/HEAD", ".astro/s.d.ts",
                          ".vscode/s.json", ".idea/w.xml", ".netlify/n", ".vercel/v", ".wrangler/w",
                          "Node_Modules/kept.md", "Dist/kept.md", "blog/2024/post.md"})
    vault.write(rel, "x");
  // Only files are listed, so a folder without any must leave no trace in the result.
  vault.mkdir("empty");
  auto files = list_vault_files(vault.path());
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
            (std::set<std::string>{"top.md", "img/a.png", "data/x.json", "README", "Node_Modules/kept.md",
                                   "Dist/kept.md", "blog/2024/post.md"}));
  EXPECT_EQ(files.size(), 7u);
}

TEST(VaultFiles, KeepsTheFileSystemsOrderWithEachFolderWhereItWasMet) {
  TempDir vault;
  vault.write("a/one.md", "x");
  vault.write("a/b/two.md", "x");
  vault.write("a/three.md", "x");
  vault.write("four.md", "x");
  auto files = list_vault_files(vault.path());
  // A folder's files run together, right where the folder stands in its parent's listing.
  auto pos = [&](const std::string& rel) { return std::find(files.begin(), files.end(), rel) - files.begin(); };
  ASSERT_EQ(files.size(), 4u);
  // Three different positions with a spread of 2 have no gap. If four.md is met first they are 1
  // to 3, if last 0 to 2; were it to fall between them the spread would be 3.
  const auto lo = std::min({pos("a/one.md"), pos("a/b/two.md"), pos("a/three.md")});
  const auto hi = std::max({pos("a/one.md"), pos("a/b/two.md"), pos("a/three.md")});
  EXPECT_EQ(hi - lo, 2);
}

TEST(VaultFiles, FollowsLinksOnlyWhereTheyStayInsideTheVault) {
  TempDir vault;
  TempDir outside;
  outside.write("shared.md", "x");
  outside.write("folder/deep.md", "x");
  vault.write("notes/a.md", "x");
  fs::create_directory_symlink(outside.path(), vault / "linked");
  fs::create_symlink(outside / "shared.md", vault / "out.md");
  // The target is listed a second time under the link's own name, so notes/a.md also appears as
  // inside/a.md.
  fs::create_directory_symlink(vault / "notes", vault / "inside");
  fs::create_symlink(vault / "notes/a.md", vault / "alias.md");
  fs::create_directory_symlink(vault.path(), vault / "notes/loop");  // back up the path
  fs::create_symlink(vault / "gone", vault / "dangling.md");
  // A folder link inside that leads out again through a relative link is out too.
  fs::create_symlink("../linked/folder", vault / "notes/sneak");
  auto files = list_vault_files(vault.path());
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
            (std::set<std::string>{"notes/a.md", "inside/a.md", "alias.md"}));
  EXPECT_EQ(files.size(), 3u);
}

TEST(VaultFiles, AnUnreadableFolderAddsNothingAndTheRestIsListed) {
  // Root passes over permission bits, so mode 0 would hide nothing and the expected list would be
  // wrong.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir vault;
  vault.write("open/a.md", "x");
  vault.write("closed/b.md", "x");
  ::chmod((vault / "closed").c_str(), 0);
  auto files = list_vault_files(vault.path());
  ::chmod((vault / "closed").c_str(), 0755);
  EXPECT_EQ(files, std::vector<std::string>{"open/a.md"});
}

TEST(VaultFiles, ASubfolderWalkAppendsPathsBelowTheRootAndNamesAsText) {
  TempDir vault;
  vault.write("blog/post.md", "x");
  vault.write(std::string("blog/caf\xE9.md"), "x");  // Latin-1 name: no text form
  // An entry already in the list shows that the call appends. The sort starts after it, so it must
  // still be first.
  std::vector<std::string> out{"kept.md"};
  list_vault_files(vault.path(), vault / "blog", out);
  std::sort(out.begin() + 1, out.end());
  // The single byte E9 is not valid UTF-8 and comes out as EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(out, (std::vector<std::string>{"kept.md", "blog/caf\xEF\xBF\xBD.md", "blog/post.md"}));
  // A folder that is not under the root adds nothing.
  TempDir other;
  other.write("x.md", "x");
  list_vault_files(vault.path(), other.path(), out);
  // Still the three entries from before: a folder outside the root has no prefix below it, so the
  // listing returns before any walk.
  EXPECT_EQ(out.size(), 3u);
  EXPECT_TRUE(list_vault_files(vault / "missing").empty());
}

}  // namespace
}  // namespace wexa
