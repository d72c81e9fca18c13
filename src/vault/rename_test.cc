/*
 * Runs note and folder renames on real files and checks both the answer and what is left on disk.
 * The fixture makes a fresh vault the open project before each test, since the commands refuse
 * paths the gate doesn't accept. A note whose name is taken moves on to the next number of its
 * series, while a folder rename refuses. The before-claim hook runs between choosing a name and
 * renaming, which lets a test play the other program that takes the name first.
 */
#include "vault/rename.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "shell/atomic_write.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

class Rename : public ::testing::Test {
 protected:
  TempDir vault;
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  // The hook outlives a test and may capture its locals by reference, so it must be gone before
  // the next test renames anything.
  void TearDown() override { set_before_claim_hook(nullptr); }
  std::string v() const { return vault.path().string(); }
  // Folds success and failure into one string, so a single comparison shows the path or the error
  // sentence.
  static std::string answer(const Result& r) { return r ? r->get<std::string>() : "error: " + r.error(); }
};

TEST_F(Rename, FolderRenames) {
  vault.write("Notes/a.md", "a");
  vault.mkdir("b");
  // Only the letter case changes. A case-folding mount needs the detour through a temporary name
  // for this, but the outcome must be the same everywhere.
  EXPECT_EQ(answer(rename_folder(v(), (vault / "Notes").string(), "notes")), (vault / "notes").string());
  EXPECT_EQ(read_file(vault / "notes/a.md"), "a");
  // Two dots in a row are refused anywhere in the cleaned name, so "a..b" fails although it does
  // not name a parent folder.
  for (const char* bad : {" ../", "a..b", "a:b", "a/b", ""})
    EXPECT_EQ(answer(rename_folder(v(), (vault / "notes").string(), bad)), "error: invalid folder name") << bad;
  EXPECT_EQ(answer(rename_folder(v(), v(), "x")), "error: cannot rename the vault root");
  // `b` is empty, and a plain POSIX rename would silently replace an empty folder, so both must
  // still stand afterwards.
  EXPECT_EQ(answer(rename_folder(v(), (vault / "notes").string(), "b")), "error: \"b\" already exists here");
  EXPECT_TRUE(fs::exists(vault / "notes/a.md"));
  EXPECT_TRUE(fs::is_directory(vault / "b"));
  // Cleaning turns this into "notes", the name the folder already has, so nothing moves and the
  // current path is answered.
  EXPECT_EQ(answer(rename_folder(v(), (vault / "notes").string(), " .notes/ ")), (vault / "notes").string());
  EXPECT_EQ(answer(rename_folder(v(), (vault / "notes/a.md").string(), "x")), "error: not a folder");
}


TEST_F(Rename, NoteRenames) {
  auto note = vault.write("My Note.md", "n");
  vault.write("my-note.md", "1");
  vault.write("my-note-1.md", "2");
  // The slug is "my-note"; my-note.md and my-note-1.md are taken, so the series stops at 2.
  EXPECT_EQ(answer(rename_note(v(), note.string(), "My Note")), (vault / "my-note-2.md").string());
  EXPECT_EQ(read_file(vault / "my-note-2.md"), "n");
  // A note's own name counts as free for it. Otherwise this would move on to my-note-2-1.md.
  EXPECT_EQ(answer(rename_note(v(), (vault / "my-note-2.md").string(), "my note 2")),
            (vault / "my-note-2.md").string());
  auto post = vault.write("Post.MDX", "p");
  // The extension keeps its spelling; only the stem is replaced.
  EXPECT_EQ(answer(rename_note(v(), post.string(), "hello")), (vault / "hello.MDX").string());
  auto txt = vault.write("x.txt", "t");
  EXPECT_EQ(answer(rename_note(v(), txt.string(), "y")), "error: not a markdown file");
}

TEST_F(Rename, NameTakenBetweenChoiceAndRenameIsNeverReplaced) {
  auto note = vault.write("a.md", "mine");
  auto folder = vault.mkdir("f");
  // Each branch answers to one name only, so b-1.md stays free when the note rename tries it next.
  set_before_claim_hook([&](const fs::path& chosen) {
    if (chosen.filename() == "b.md") vault.write("b.md", "theirs");
    if (chosen.filename() == "g") vault.mkdir("g");
  });
  EXPECT_EQ(answer(rename_note(v(), note.string(), "b")), (vault / "b-1.md").string());
  EXPECT_EQ(read_file(vault / "b.md"), "theirs");
  EXPECT_EQ(read_file(vault / "b-1.md"), "mine");
  // An empty folder is taken as surely as a full one: the user's name is refused, not bent.
  EXPECT_EQ(answer(rename_folder(v(), folder.string(), "g")), "error: \"g\" already exists here");
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(Rename, RenamesAreOwnWritesAndLeaveNoTempNames) {
  auto note = vault.write("a.md", "x");
  ASSERT_TRUE(rename_note(v(), note.string(), "b"));
  // Both ends of the rename have to be noted, or the watcher would report the old name vanishing
  // or the new one appearing.
  EXPECT_TRUE(is_own_write(note));
  EXPECT_TRUE(is_own_write(vault / "b.md"));
  for (const auto& e : fs::directory_iterator(vault.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".wexa-rename-")) << e.path();
}

TEST_F(Rename, IndexPagesRenameTheirFolder) {
  auto page = vault.write("blog/first/index.md", "p");
  vault.write("blog/first/cover.png", "img");
  // The page keeps its file name and its folder takes the slug. The image moves along without
  // blocking the rename, because only Markdown files count as other pages.
  EXPECT_EQ(answer(rename_note(v(), page.string(), "second")), (vault / "blog/second/index.md").string());
  EXPECT_EQ(read_file(vault / "blog/second/cover.png"), "img");

  auto big = vault.write("big/index.md", "p");
  // Counting goes into subfolders and stops at 100, so 150 notes are reported as 100.
  for (int i = 0; i < 150; ++i) vault.write("big/sub/n" + std::to_string(i) + ".md", "x");
  EXPECT_EQ(answer(rename_note(v(), big.string(), "other")),
            "error: this page's folder holds 100 other pages, which would move with it. Rename the folder from the "
            "file tree if that is what you want");
  // A link back up is counted through once, not forever.
  auto one = vault.write("one/index.md", "p");
  vault.write("one/deep/x.md", "x");
  fs::create_directory_symlink(vault / "one", vault / "one/deep/loop");
  // Only x.md counts: the index page itself is left out, and the loop is not entered.
  EXPECT_EQ(answer(rename_note(v(), one.string(), "other")),
            "error: this page's folder holds 1 other page, which would move with it. Rename the folder from the "
            "file tree if that is what you want");

  // Pages behind a folder link leading out are not the vault's: they neither count nor move.
  TempDir outside;
  outside.write("far.md", "x");
  auto lone = vault.write("lone/index.md", "p");
  fs::create_directory_symlink(outside.path(), vault / "lone/out");
  fs::create_symlink(outside / "far.md", vault / "lone/far.md");
  // With both links passed over the count is 0, so the folder may be renamed.
  EXPECT_EQ(answer(rename_note(v(), lone.string(), "alone")), (vault / "alone/index.md").string());

  auto top = vault.write("index.md", "t");
  EXPECT_EQ(answer(rename_note(v(), top.string(), "x")),
            "error: this index page is named by the content folder itself, which cannot be renamed from here");
  auto upper = vault.write("u/INDEX.md", "t");
  // The slug "index" equals the stem when case is ignored, so it is refused before the folder is
  // looked at. The sentence quotes the stem as spelled on disk.
  EXPECT_EQ(answer(rename_note(v(), upper.string(), "Index")),
            "error: \"INDEX\" cannot be used as a slug: the entry folder would be named after its own index file");
}

}  // namespace
}  // namespace wexa
