/*
 * Exercises the ways a note comes into being, against real files in a temporary vault. The first
 * test covers the cleaning of titles alone; the others share a fixture that opens the vault as the
 * project and turns each create_note_at result into one string. From there they cover naming in
 * both organisations, links that lead outside, a folder swapped in mid-call and eight parallel
 * calls. The last two turn to notes at an exact path, where an existing file has to survive.
 */
#include "vault/entry_create.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "vault/entry_names.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

// Device names are matched against the whole name, ignoring case: "nul" gains " 1", while
// "aux.notes" and the five-character "COM10" stay as they are. A space is written only once
// another kept character follows, which is why the two at the end of the first title vanish.
TEST(TitleFileName, DropsForbiddenCharactersAndAvoidsDeviceNames) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"What is: a \"test\"?  ", "What is a test"}, {"...", "Untitled"}, {"_", "Untitled"}, {"", "Untitled"},
      {"nul", "nul 1"}, {"LPT3", "LPT3 1"}, {"console", "console"}, {"COM10", "COM10"},
      {"  a \xc2\xa0\xe2\x80\x83 b. .", "a b"},  // Unicode spaces fold into one; trailing dots go
      {"a\tb", "ab"}, {"x\x01y\xc2\x85z", "xyz"},  // control characters go before spaces are looked at
      {"aux.notes", "aux.notes"}, {"Con", "Con 1"}, {"<a|b>*", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_file_name(c.in), c.out) << c.in;
}

class EntryCreate : public ::testing::Test {
 protected:
  TempDir vault;
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  // The optional fields keep their defaults, so the slug goes through slugify, the extension is md
  // and nest is off until a test says otherwise.
  NewNoteRequest request(std::string folder, std::string slug, std::string org = "file") {
    NewNoteRequest r;
    r.vault = vault.path().string();
    r.folder = std::move(folder);
    r.slug = std::move(slug);
    r.file_organization = std::move(org);
    r.index_file_name = "index";
    r.content = "body";
    return r;
  }
  // A failure comes back as text starting with "error: ", so one comparison covers both the
  // outcome and the exact sentence.
  std::string answer(const NewNoteRequest& r) {
    auto got = create_note_at(r);
    if (!got) return "error: " + got.error();
    return got->get<std::string>();
  }
};

TEST_F(EntryCreate, FileOrganisationNamesAndExtensions) {
  auto r = request("blog", "Hello World");
  EXPECT_EQ(answer(r), (vault / "blog/hello-world.md").string());
  // The same request again finds hello-world.md taken, and the second candidate adds "-1" before
  // the extension.
  EXPECT_EQ(answer(r), (vault / "blog/hello-world-1.md").string());
  EXPECT_EQ(read_file(vault / "blog/hello-world-1.md"), "body");
  r.keep_name = true;
  r.slug = "What is: a \"test\"?  ";
  EXPECT_EQ(answer(r), (vault / "blog/What is a test.md").string());
  r.slug = "nul";
  EXPECT_EQ(answer(r), (vault / "blog/nul 1.md").string());
  r.keep_name = false;
  r.slug = "x";
  r.extension = " MDX ";
  EXPECT_EQ(answer(r), (vault / "blog/x.mdx").string());
  // Only "mdx", trimmed and lower-cased, is honoured; other values fall back to md, even
  // "markdown", which is a valid note extension elsewhere.
  for (const char* e : {"markdown", ""}) {
    r.extension = e;
    EXPECT_EQ(fs::path(answer(r)).extension(), ".md") << e;
  }
  r.folder = "../x";
  EXPECT_EQ(answer(r), "error: invalid folder path");
}

TEST_F(EntryCreate, FolderOrganisation) {
  auto r = request("posts", "My Post", "folder");
  EXPECT_EQ(answer(r), (vault / "posts/my-post/index.md").string());
  // With folder organisation the number goes on the entry folder, and the index file keeps its
  // name.
  EXPECT_EQ(answer(r), (vault / "posts/my-post-1/index.md").string());
  r.slug = "Index";
  EXPECT_EQ(answer(r),
            "error: \"index\" cannot be used as a slug: the entry folder would be named after its own index file");
  // The answer is dropped because only the side effect counts: the target folder is made before
  // the slug is refused, so it remains after the failure.
  r = request("fresh", "Index", "folder");
  (void)answer(r);
  EXPECT_TRUE(fs::is_directory(vault / "fresh"));
  for (const char* bad : {"a/b", "..", ""}) {
    // The slug is still "Index", but the index file name is checked first, so its sentence is the
    // one returned.
    r.index_file_name = bad;
    EXPECT_EQ(answer(r), "error: invalid index file name") << bad;
  }
  // An index.mdx marks the folder as an entry even though the request would write index.md; nest
  // then skips that check.
  vault.write("docs/guide/index.mdx", "x");
  r = request("docs/guide", "Step", "folder");
  EXPECT_EQ(answer(r),
            "error: guide is already an entry, not a folder of entries. Create this note in the collection folder instead.");
  r.nest = true;
  EXPECT_EQ(answer(r), (vault / "docs/guide/step/index.md").string());
}

TEST_F(EntryCreate, FolderLinkLeadingOutMakesNothing) {
  TempDir outside;
  fs::create_directory_symlink(outside.path(), vault / "out");
  // First the link is a part on the way to the folder, then it is the folder itself.
  auto r = request("out/sub", "Hello");
  EXPECT_EQ(answer(r), "error: path escapes vault");
  r.folder = "out";
  EXPECT_EQ(answer(r), "error: path escapes vault");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The folder swapped for a link leading out between the check and the create: the note (or the
// entry folder) lands in the folder that was checked, wherever it now is, never outside.
TEST_F(EntryCreate, AFolderSwappedForALinkKeepsTheNoteInside) {
  for (const char* org : {"file", "folder"}) {
    TempDir outside;
    const std::string inside = std::string("inside-") + org, moved = std::string("moved-") + org;
    vault.mkdir(inside);
    bool swapped = false;
    set_before_claim_hook([&](const fs::path&) {
      // The swap must happen once only, since a second rename would move the new link instead of
      // the folder. create_note_at already holds the folder open by now, and a rename does not
      // change what an open descriptor refers to.
      if (std::exchange(swapped, true)) return;
      fs::rename(vault / inside, vault / moved);
      fs::create_directory_symlink(outside.path(), vault / inside);
    });
    auto r = request(inside, "Hello", org);
    const std::string got = answer(r);
    // The hook outlives the loop body but captures its locals by reference, so it has to be
    // cleared before they go.
    set_before_claim_hook(nullptr);
    EXPECT_FALSE(got.starts_with("error")) << org << ": " << got;
    EXPECT_TRUE(fs::is_empty(outside.path())) << org;
    // The answer still spells the old folder name, which is now the link, so the note is looked
    // for under the moved folder.
    EXPECT_TRUE(fs::exists(vault / moved / (std::string(org) == "file" ? "hello.md" : "hello/index.md"))) << org;
  }
}

TEST_F(EntryCreate, ParallelCallsWithOneSlugGiveDistinctFiles) {
  for (const char* org : {"file", "folder"}) {
    // Sized up front so that each thread writes its own slot without a lock.
    std::vector<std::string> answers(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&, i] {
        auto r = request(org, "Same", org);
        r.content = std::to_string(i);
        answers[i] = answer(r);
      });
    for (auto& t : threads) t.join();
    std::set<std::string> distinct(answers.begin(), answers.end());
    EXPECT_EQ(distinct.size(), 8u) << org;
    // Each call wrote its own number, so eight different contents show that no call wrote over
    // another's note.
    std::set<std::string> contents;
    for (const auto& a : answers) contents.insert(read_file(a));
    EXPECT_EQ(contents.size(), 8u) << org;
  }
}

TEST_F(EntryCreate, ExactPathCreateAndRecreate) {
  auto note = vault.write("notes/a.md", "old");
  auto got = create_note_file(vault.path().string(), note.string(), "new");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), note.string() + " already exists");
  EXPECT_EQ(read_file(note), "old");
  got = create_note_file(vault.path().string(), (vault / "notes/x.txt").string(), "x");
  EXPECT_EQ(got.error(), "not a markdown file");
  ASSERT_TRUE(create_note_file(vault.path().string(), (vault / "fr/new/b.md").string(), "b"));
  EXPECT_EQ(read_file(vault / "fr/new/b.md"), "b");

  // The folder goes too, so the recreate has to make it again before the note.
  fs::remove_all(vault / "notes");
  ASSERT_TRUE(recreate_note(vault.path().string(), note.string(), "again"));
  EXPECT_EQ(read_file(note), "again");
  TempDir outside;
  got = recreate_note(vault.path().string(), (outside / "a.md").string(), "x");
  EXPECT_EQ(got.error(), "path escapes vault");
}

// The note came back (or never left) before the recreate: whatever is there now stays.
TEST_F(EntryCreate, RecreateOfANoteThatIsThereFailsAndKeepsIt) {
  auto note = vault.write("ro.md", "old");
  // The read-only mode must not alter the answer: the name being taken decides it, as for the
  // writable back.md.
  fs::permissions(note, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto back = vault.write("back.md", "made meanwhile");
  for (const auto& path : {note, back}) {
    auto got = recreate_note(vault.path().string(), path.string(), "new");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), path.string() + " already exists");
  }
  EXPECT_EQ(read_file(note), "old");
  EXPECT_EQ(read_file(back), "made meanwhile");
}

}  // namespace
}  // namespace wexa
