/*
 * Runs the duplicate and move functions against a real temporary vault, checking both the answered
 * path or error sentence and what is on disk afterwards. Entries are made through the fixture's
 * vault, which SetUp declares the open project, and the functions get absolute paths built by p().
 * Steps within a test build on one another: a name taken by an earlier call decides the number the
 * next one gets, so reordering lines changes the expected answers. Some tests install a
 * before-claim hook that alters the disk in the middle of an operation, acting the part of another
 * program.
 */
#include "vault/move_copy.h"

#include <filesystem>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "shell/atomic_write.h"
#include "tests/support/temp_dir.h"
#include "vault/entry_names.h"
#include "vault/gate.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

class MoveCopy : public ::testing::Test {
 protected:
  TempDir vault;
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  // Hooks set in the tests capture the fixture or locals by reference, so one left installed past
  // its test would reach destroyed objects. Clearing it here also covers a test that ends early at
  // an ASSERT.
  void TearDown() override { set_before_claim_hook(nullptr); }
  std::string v() const { return vault.path().string(); }
  std::string p(std::string_view rel) const { return (vault / rel).string(); }
  // Folds both outcomes into one string, so a single EXPECT_EQ checks success with its exact path
  // or failure with its exact sentence. A success must hold a JSON string, since get throws on
  // another type.
  static std::string answer(const Result& r) { return r ? r->get<std::string>() : "error: " + r.error(); }
};

TEST_F(MoveCopy, DuplicatesTakeANumberedName) {
  vault.write("notes/idea.md", "idea");
  EXPECT_EQ(answer(duplicate_note(v(), p("notes/idea.md"))), p("notes/idea 1.md"));
  EXPECT_EQ(answer(duplicate_note(v(), p("notes/idea.md"))), p("notes/idea 2.md"));
  // The number is added to the whole stem, not counted up from one already there: "idea 1" gives
  // "idea 1 1", although "idea 3" is free.
  EXPECT_EQ(answer(duplicate_note(v(), p("notes/idea 1.md"))), p("notes/idea 1 1.md"));
  EXPECT_EQ(read_file(vault / "notes/idea 2.md"), "idea");
  EXPECT_FALSE(is_own_write(vault / "notes/idea 2.md"));  // reported by the watcher like any new file

  vault.write("blog/trip/index.md", "trip");
  vault.write("blog/trip/img/a.png", "png");
  // The number goes on the folder, not on index.md, and the picture below img comes along.
  EXPECT_EQ(answer(duplicate_note(v(), p("blog/trip/index.md"))), p("blog/trip 1/index.md"));
  EXPECT_EQ(read_file(vault / "blog/trip 1/img/a.png"), "png");
  // A second page in the folder turns the same call into a refusal; the picture did not count as a
  // page.
  vault.write("blog/trip/other.md", "o");
  EXPECT_EQ(answer(duplicate_note(v(), p("blog/trip/index.md"))),
            "error: this page's folder holds 1 other page, which would be copied with it");
  EXPECT_EQ(answer(move_note(v(), p("blog/trip/index.md"), p("notes"))),
            "error: this page's folder holds 1 other page, which would be moved with it");
  vault.write("index.md", "top");
  EXPECT_EQ(answer(duplicate_note(v(), p("index.md"))),
            "error: this index page is named by the content folder itself, which cannot be copied from here");

  // A folder copy has no such limit on pages: trip goes along although it holds other.md beside
  // its index page.
  EXPECT_EQ(answer(duplicate_folder(v(), p("blog"))), p("blog 1"));
  EXPECT_EQ(read_file(vault / "blog 1/trip 1/index.md"), "trip");
  EXPECT_EQ(answer(duplicate_folder(v(), v())), "error: cannot copy the content folder itself");
  EXPECT_EQ(answer(duplicate_folder(v(), p("index.md"))), "error: not a folder");
}

TEST_F(MoveCopy, FolderCopyKeepsFolderLinksAndIsRemovedWhenItFails) {
  vault.write("x/a.md", "a");
  vault.write("x/sub/b.md", "b");
  fs::create_directory_symlink("..", vault / "x/sub/up");  // a link back up: copied, not walked
  fs::create_symlink("a.md", vault / "x/alias.md");
  EXPECT_EQ(answer(duplicate_folder(v(), p("x"))), p("x 1"));
  // The link's text is kept as it is, so in the copy ".." leads to "x 1" and not back to x.
  EXPECT_EQ(fs::read_symlink(vault / "x 1/sub/up"), "..");
  EXPECT_EQ(read_file(vault / "x 1/alias.md"), "a");
  // A link to a file, unlike one to a folder, is replaced in the copy by a plain file with the
  // target's text.
  EXPECT_FALSE(fs::is_symlink(vault / "x 1/alias.md"));

  // A link to nothing has no content to copy, so the copy fails. "x 1" is taken by now, so the
  // name tried is "x 2", and it must be gone again afterwards.
  fs::create_symlink("nowhere", vault / "x/sub/dangling");
  auto failed = duplicate_folder(v(), p("x"));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(fs::exists(vault / "x 2"));
  EXPECT_EQ(answer(duplicate_folder(v(), p("x/sub"))), "error: dangling is no longer where Wexa left it.");
  EXPECT_FALSE(fs::exists(vault / "x/sub 1"));
}

TEST_F(MoveCopy, AFailedCopyIsRemovedFromTheFolderItWasMadeIn) {
  // The copy's folder swapped for a link leading out after the check; the copy then fails. What
  // is removed is the copy made in the checked folder, never the outside folder of its name.
  TempDir outside;
  // The outside folder holds the very name the copy will get, so a removal by path through the
  // swapped link would hit it.
  outside.write("x 1/keep.md", "keep");
  vault.write("f/x/a.md", "a");
  fs::create_symlink("nowhere", vault / "f/x/dangling");
  bool swapped = false;
  set_before_claim_hook([&](const fs::path&) {
    // Only the first call swaps. On a second one f would be a link and moved a folder, and the
    // rename would throw.
    if (std::exchange(swapped, true)) return;
    fs::rename(vault / "f", vault / "moved");
    fs::create_directory_symlink(outside.path(), vault / "f");
  });
  EXPECT_FALSE(duplicate_folder(v(), p("f/x")));
  set_before_claim_hook(nullptr);
  EXPECT_EQ(read_file(outside / "x 1/keep.md"), "keep");
  // The checked folder is called moved by now, so leftovers of the failed copy would show up there
  // and not under f.
  EXPECT_FALSE(fs::exists(vault / "moved/x 1"));
}

TEST_F(MoveCopy, FolderCopyReadsOnlyTheFolderItChecked) {
  // The folder being copied swapped for a link leading out between the check and the copy:
  // the copy holds what the checked folder held, and nothing of the outside folder.
  TempDir outside;
  outside.write("secret.md", "secret");
  vault.write("x/a.md", "a");
  set_before_claim_hook([&](const fs::path&) {
    fs::rename(vault / "x", vault / "moved");
    fs::create_directory_symlink(outside.path(), vault / "x");
  });
  auto copied = duplicate_folder(v(), p("x"));
  set_before_claim_hook(nullptr);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(read_file(vault / "x 1/a.md"), "a");
  EXPECT_FALSE(fs::exists(vault / "x 1/secret.md"));
}

TEST_F(MoveCopy, MovesNeverReplace) {
  vault.write("a.md", "mine");
  vault.write("dest/a.md", "theirs");
  EXPECT_EQ(answer(move_note(v(), p("a.md"), p("dest"))), p("dest/a 1.md"));
  EXPECT_EQ(read_file(vault / "dest/a.md"), "theirs");
  EXPECT_EQ(read_file(vault / "dest/a 1.md"), "mine");
  // A note moved into the folder it already lies in keeps its name. Were it counted as its own
  // rival, the answer would be "a 2.md", as "a 1.md" is taken too.
  EXPECT_EQ(answer(move_note(v(), p("dest/a.md"), p("dest"))), p("dest/a.md"));
  EXPECT_FALSE(is_own_write(vault / "dest/a 1.md"));  // moves come back as renames

  // Another program takes the chosen name between the choice and the move.
  vault.write("b.md", "mine");
  // The hook gets the name about to be claimed. Writing dest/b.md at that moment makes the claim
  // fail, and the move goes on to "b 1.md", which the file name test lets through.
  set_before_claim_hook([&](const fs::path& chosen) {
    if (chosen.filename() == "b.md") vault.write("dest/b.md", "theirs");
  });
  EXPECT_EQ(answer(move_note(v(), p("b.md"), p("dest"))), p("dest/b 1.md"));
  EXPECT_EQ(read_file(vault / "dest/b.md"), "theirs");

  vault.write("LICENSE", "l1");
  vault.write("dest/LICENSE", "l2");
  EXPECT_EQ(answer(move_file(v(), p("LICENSE"), p("dest"))), p("dest/LICENSE 1"));
  EXPECT_EQ(answer(move_file(v(), p("dest"), v())), "error: not a file");
  EXPECT_EQ(answer(move_file(v(), p("dest/LICENSE"), p("dest/a.md"))), "error: not a folder");
  EXPECT_EQ(answer(move_note(v(), p("dest/LICENSE"), p("dest"))), "error: not a markdown file");
}

TEST_F(MoveCopy, FolderMoves) {
  vault.write("f/sub/n.md", "n");
  vault.mkdir("g/f");
  EXPECT_EQ(answer(move_folder(v(), p("f"), p("f"))), "error: a folder cannot be moved into itself");
  EXPECT_EQ(answer(move_folder(v(), p("f"), p("f/sub"))), "error: a folder cannot be moved into itself");
  EXPECT_EQ(answer(move_folder(v(), p("f"), v())), p("f"));
  EXPECT_EQ(answer(move_folder(v(), v(), p("g"))), "error: cannot move the content folder itself");
  // g/f is there, though empty. It is neither merged into nor replaced, so the moved folder takes
  // a number.
  EXPECT_EQ(answer(move_folder(v(), p("f"), p("g"))), p("g/f 1"));
  EXPECT_EQ(read_file(vault / "g/f 1/sub/n.md"), "n");

  vault.write("blog/trip/index.md", "t");
  vault.write("blog/trip/pic.png", "p");
  EXPECT_EQ(answer(move_note(v(), p("blog/trip/index.md"), p("blog/trip"))),
            "error: a page's folder cannot be moved into itself");
  // What moves is trip, and blog is where it already lies, so nothing changes.
  EXPECT_EQ(answer(move_note(v(), p("blog/trip/index.md"), p("blog"))), p("blog/trip/index.md"));
  EXPECT_EQ(answer(move_note(v(), p("blog/trip/index.md"), p("g"))), p("g/trip/index.md"));
  EXPECT_EQ(read_file(vault / "g/trip/pic.png"), "p");
}

// The folder `depth` folders deep in a chain below `top`.
std::string at_depth(std::string_view top, std::size_t depth) {
  // The top counts as the first folder, hence the loop from 1: at_depth("fits", 3) gives
  // "fits/c/c", and a depth of 1 gives the top alone.
  std::string rel(top);
  for (std::size_t level = 1; level < depth; ++level) rel += "/c";
  return rel;
}

TEST_F(MoveCopy, CopiesAndMovesPastTheWalksDepthRefuseAndChangeNothing) {
  // The bound is 256. One chain reaches it exactly and one goes a folder past it; half and low
  // each fit alone, but one inside the end of the other would make 200 + 100 = 300.
  for (auto [top, depth] : {std::pair{"fits", kMaxFolderDepth}, {"over", kMaxFolderDepth + 1}, {"half", 200}, {"low", 100}})
    vault.mkdir(at_depth(top, depth));
  vault.write("top.md", "x");
  vault.write("page/index.md", "x");
  // Every entry below the vault (a copy made and removed again changes its folder's time).
  auto snapshot = [&] {
    std::set<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(vault.path())) out.insert(e.path());
    return out;
  };
  const auto before = snapshot();

  const std::string copy_refused = "error: this folder nests too deeply to copy (over 256 folders deep)";
  const std::string move_refused = "error: this would nest folders too deeply (over 256 folders deep)";
  EXPECT_EQ(answer(duplicate_folder(v(), p("over"))), copy_refused);
  // Depth counts from the vault, not from the folder copied: this one holds a chain of only 256
  // folders, itself included, but starts at level 2 and so ends at 257.
  EXPECT_EQ(answer(duplicate_folder(v(), p(at_depth("over", 2)))), copy_refused);
  EXPECT_EQ(answer(move_folder(v(), p("half"), p(at_depth("low", 100)))), move_refused);
  // The page's folder moves with it and would be number 257. The two calls after this add no
  // folder, but their destination is itself at 257.
  EXPECT_EQ(answer(move_note(v(), p("page/index.md"), p(at_depth("fits", kMaxFolderDepth)))), move_refused);
  EXPECT_EQ(answer(move_note(v(), p("top.md"), p(at_depth("over", kMaxFolderDepth + 1)))), move_refused);
  EXPECT_EQ(answer(move_file(v(), p("top.md"), p(at_depth("over", kMaxFolderDepth + 1)))), move_refused);
  EXPECT_TRUE(snapshot() == before);

  // Up to the bound itself they go through.
  EXPECT_EQ(answer(duplicate_folder(v(), p("fits"))), p("fits 1"));
  EXPECT_EQ(answer(duplicate_folder(v(), p(at_depth("fits", 2)))), p("fits/c 1"));
  // 156 folders of half and the 100 of low make exactly 256.
  EXPECT_EQ(answer(move_folder(v(), p("low"), p(at_depth("half", 156)))), p(at_depth("half", 156) + "/low"));
  EXPECT_EQ(answer(move_note(v(), p("top.md"), p(at_depth("fits", kMaxFolderDepth)))),
            p(at_depth("fits", kMaxFolderDepth) + "/top.md"));
}

}  // namespace
}  // namespace wexa
