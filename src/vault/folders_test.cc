/*
 * Exercises creating folders, finding misfiled index files and moving them up, on real files in a
 * temporary vault. The fixture sets that vault as the open project before each test, and its
 * answer helper turns a result into one string, so successes and refusals compare alike. Some
 * tests add symbolic links that lead out of the vault, elsewhere in it or back to its top, to
 * check which are followed. One uses the claim hook to change the disk in the middle of a call.
 */
#include "vault/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/atomic_write.h"
#include "tests/support/temp_dir.h"
#include "vault/entry_names.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  TempDir vault;
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  std::string v() const { return vault.path().string(); }
  std::string p(std::string_view rel) const { return (vault / rel).string(); }
  // Fits only results that hold a JSON string, as get throws for another type; the arrays of
  // find_folder_note_repairs are therefore compared directly.
  static std::string answer(const Result& r) { return r ? r->get<std::string>() : "error: " + r.error(); }
};

TEST_F(Folders, CreateTakesTheNextFreeName) {
  vault.mkdir("Archive");
  EXPECT_EQ(answer(create_folder(v(), "", "Archive")), p("Archive 1"));
  // The name cleans to "Archive"; that and "Archive 1" now exist, so n = 2 is the first free
  // candidate.
  EXPECT_EQ(answer(create_folder(v(), "", " Archive/ ")), p("Archive 2"));
  // Differs from "Archive" only in case, so this answer needs a file system that tells case apart.
  EXPECT_EQ(answer(create_folder(v(), "", ".archive")), p("archive"));
  EXPECT_EQ(answer(create_folder(v(), "new/sub", "x")), p("new/sub/x"));
  EXPECT_TRUE(fs::is_directory(vault / "new/sub/x"));
  // ".." and the blanks clean to an empty name, while "a/b" keeps its inner slash; is_plain_name
  // turns down all four.
  for (const char* bad : {"..", "a/b", "  ", "a:b"})
    EXPECT_EQ(answer(create_folder(v(), "", bad)), "error: invalid folder name") << bad;
  EXPECT_EQ(answer(create_folder(v(), "../up", "x")), "error: invalid folder path");
}

TEST_F(Folders, CreateThroughAFolderLinkLeadingOutMakesNothing) {
  TempDir outside;
  fs::create_directory_symlink(outside.path(), vault / "out");
  EXPECT_EQ(answer(create_folder(v(), "out", "x")), "error: path escapes vault");
  EXPECT_EQ(answer(create_folder(v(), "out/deeper", "x")), "error: path escapes vault");
  EXPECT_TRUE(fs::is_empty(outside.path()));

  // The parent swapped for a link leading out between the check and the making: the folder
  // is made in the folder that was checked, wherever it now is, never outside.
  vault.mkdir("inside");
  // The hook fires after create_folder has opened the parent and found "x" free. mkdirat works on
  // that open descriptor, which follows the renamed folder, so the new link at the old path is not
  // used.
  set_before_claim_hook([&](const fs::path&) {
    fs::rename(vault / "inside", vault / "moved");
    fs::create_directory_symlink(outside.path(), vault / "inside");
  });
  EXPECT_TRUE(create_folder(v(), "inside", "x"));
  // The hook is global and captures this test's locals by reference, so it must be cleared before
  // they go out of scope.
  set_before_claim_hook(nullptr);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_TRUE(fs::is_directory(vault / "moved/x"));
}

TEST_F(Folders, MisfiledIndexIsFoundAndMovedUp) {
  vault.write("blog/a/index/index.md", "page");
  vault.write("blog/a/index/cover.png", "new image");
  // Already holds the name the nested cover wants: candidate 0 is taken, so the moved file becomes
  // cover-1.png and this one keeps its content.
  vault.write("blog/a/cover.png", "old image");
  // A blank index name trims to nothing and is read as "index".
  auto repairs = find_folder_note_repairs(v(), "  ");
  ASSERT_TRUE(repairs);
  ordered_json want = ordered_json::array();
  want.push_back({{"folder", p("blog/a")}, {"from", p("blog/a/index/index.md")}, {"to", p("blog/a/index.md")}});
  EXPECT_EQ(*repairs, want);
  EXPECT_EQ(repairs->at(0).begin().key(), "folder");

  EXPECT_EQ(answer(repair_folder_note(v(), p("blog/a"), "index")), p("blog/a/index.md"));
  EXPECT_EQ(read_file(vault / "blog/a/index.md"), "page");
  EXPECT_EQ(read_file(vault / "blog/a/cover.png"), "old image");
  EXPECT_EQ(read_file(vault / "blog/a/cover-1.png"), "new image");
  EXPECT_FALSE(fs::exists(vault / "blog/a/index"));
  EXPECT_TRUE(is_own_write(vault / "blog/a/index.md"));  // the watcher stays silent
  // The emptied index folder was removed, so a second search has no nested folder left to report.
  EXPECT_EQ(find_folder_note_repairs(v(), "index")->size(), 0u);
}

TEST_F(Folders, RepairRefusals) {
  // An index file with the .mdx ending also counts as the folder's own, so the search passes over
  // "b" and the repair refuses before moving anything.
  vault.write("b/index.mdx", "own");
  vault.write("b/index/index.md", "nested");
  EXPECT_EQ(find_folder_note_repairs(v(), "index")->size(), 0u);
  EXPECT_EQ(answer(repair_folder_note(v(), p("b"), "index")), "error: this folder already holds its own index file");

  vault.write("c/index/notes.txt", "t");
  // The error means that no index note was among the moved files: notes.txt has already gone up
  // and the emptied folder is removed by then.
  EXPECT_EQ(answer(repair_folder_note(v(), p("c"), "index")), "error: nothing was moved");
  EXPECT_EQ(read_file(vault / "c/notes.txt"), "t");
  EXPECT_FALSE(fs::exists(vault / "c/index"));

  vault.mkdir("d");
  EXPECT_EQ(answer(repair_folder_note(v(), p("d"), "index")), "error: no nested entry folder to repair");
  EXPECT_EQ(answer(repair_folder_note(v(), p("b/index.mdx"), "index")), "error: not a folder");
  // "d" has no nested folder either, so this also pins the order of checks: the index name is
  // judged before the nested folder is looked for.
  for (const char* bad : {"../x", "a/b", "a\\b"}) {
    EXPECT_EQ(answer(repair_folder_note(v(), p("d"), bad)), "error: invalid index file name") << bad;
    EXPECT_EQ(find_folder_note_repairs(v(), bad).error(), "invalid index file name") << bad;
  }
}

// A nested index folder that is a link leading out (one committed to a pulled repository): the
// repair that runs at every vault open must not move the outside folder's files into the vault.
TEST_F(Folders, ANestedIndexLinkLeadingOutIsNeitherFoundNorEmptied) {
  TempDir outside;
  outside.write("index.md", "outside page");
  outside.write("secret.txt", "outside");
  vault.mkdir("blog/a");
  fs::create_directory_symlink(outside.path(), vault / "blog/a/index");
  fs::create_directory_symlink(outside.path(), vault / "blog/out");
  EXPECT_EQ(find_folder_note_repairs(v(), "index")->size(), 0u);
  // walked_kind does not take the outward link for a folder of the vault, so the repair stops
  // before it lists or renames anything.
  EXPECT_EQ(answer(repair_folder_note(v(), p("blog/a"), "index")), "error: no nested entry folder to repair");
  EXPECT_EQ(read_file(outside / "index.md"), "outside page");
  EXPECT_EQ(read_file(outside / "secret.txt"), "outside");
  EXPECT_FALSE(fs::exists(vault / "blog/a/secret.txt"));

  // A nested link that stays in the vault is repaired as a folder would be.
  vault.write("elsewhere/index.md", "moved page");
  vault.mkdir("blog/b");
  // The repair opens the link's real path, so index.md is renamed out of "elsewhere" into blog/b.
  fs::create_directory_symlink(vault / "elsewhere", vault / "blog/b/index");
  EXPECT_EQ(answer(repair_folder_note(v(), p("blog/b"), "index")), p("blog/b/index.md"));
  EXPECT_EQ(read_file(vault / "blog/b/index.md"), "moved page");
}

TEST_F(Folders, SearchSkipsDotFoldersAndNodeModulesAndEndsOnLinkLoops) {
  for (const char* top : {".git", ".wexa", "node_modules", "dist"}) vault.write(std::string(top) + "/e/index/index.md", "x");
  // The loop leads to the vault root, which the walk is still inside, so the guard stops there.
  // Without that, dist/e would turn up again under dist/loop.
  fs::create_directory_symlink(vault.path(), vault / "dist/loop");
  auto repairs = find_folder_note_repairs(v(), "index");
  ASSERT_TRUE(repairs);
  ASSERT_EQ(repairs->size(), 1u);
  EXPECT_EQ(repairs->at(0)["folder"], p("dist/e"));
}

}  // namespace
}  // namespace wexa
