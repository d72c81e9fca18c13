/*
 * Checks vault listing against real files in temporary folders: how names become kinds, which
 * folders are skipped, what a tree listing holds, how a site root is found, and which folders may
 * be opened. The tree tests write files, pin their modified times, then compare the JSON after
 * sorting it and clearing the creation times. The ListVault tests go through the grant check as
 * well, and there the open project carries over from one call to the next, so the order of calls
 * inside a test is part of what it checks.
 */
#include "vault/listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "vault/gate.h"
#include "vault/grants.h"
#include "vault/startup.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Compared whole with the refusal from list_vault, so a change of wording there has to be made
// here too.
constexpr const char* kNotPicked = "Wexa can only open a folder you picked. Choose it with Open folder first.";

using testing::ScopedEnv;

// Returns void because ASSERT_EQ needs it; a failure ends this helper but not the test that called
// it.
void set_mtime(const fs::path& p, std::int64_t sec, long nsec) {
  // Access and modified time get the same value. With AT_SYMLINK_NOFOLLOW a link's own time is
  // set, not its target's.
  timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Listing order is the file system's; names sort it for comparing. Creation times depend on
// the file system (birth time or the modified time), so they are checked and then cleared.
void normalise(ordered_json& entries) {
  // Plain byte order puts dots before capitals and capitals before small letters: ".env",
  // "README", "archive.tar.gz". The tests that pick entries by index rely on this.
  std::sort(entries.begin(), entries.end(),
            [](const ordered_json& a, const ordered_json& b) { return a["name"] < b["name"]; });
  for (auto& e : entries) {
    // Indexing a missing key yields null, so an entry without createdMs fails here too.
    EXPECT_TRUE(e["createdMs"].is_number_integer());
    e["createdMs"] = 0;
    if (e.contains("children")) normalise(e["children"]);
  }
}

// The edge cases are about where the last dot stands. In ".env" it is the first character, so
// there is no extension, while in "..md" a dot precedes it and "md" counts. "a." has an empty
// extension, and "x.\xff" shows that a byte outside ASCII is tolerated.
TEST(FileKind, ByTheLastExtensionIgnoringAsciiCase) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {
      {"photo.JPG", "image"},   {"notes.Markdown", "markdown"}, {"clip.3gp", "audio"}, {"README", "other"},
      {"archive.tar.gz", "other"}, {"x.env", "text"},          {".env", "other"},     {"a.", "other"},
      {"..md", "markdown"},     {"film.WebM", "video"},         {"doc.pdf", "pdf"},    {"page.astro", "text"},
      {"x.MDX", "markdown"},    {"x.\xff", "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_kind_of(c.name), c.kind) << c.name;
}

// Names such as ".git" and "target" are skipped under both settings and in any ASCII case. Other
// dot folders, such as ".vscode", are skipped just while hidden entries are off. "dist2" shows
// that the whole name must match, not its beginning.
TEST(SkippedFolder, AlwaysSkippedNamesEvenWithHiddenShown) {
  const struct {
    const char* name;
    bool hidden_off;
    bool hidden_on;
  } cases[] = {
      {"Node_Modules", true, true}, {".git", true, true},   {".OBSIDIAN", true, true}, {"DIST", true, true},
      {"target", true, true},       {".astro", true, false}, {".vscode", true, false}, {".github", true, false},
      {"src", false, false},        {"dist2", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_skipped_folder(c.name, false), c.hidden_off) << c.name;
    EXPECT_EQ(is_skipped_folder(c.name, true), c.hidden_on) << c.name;
  }
  // The count and the position of ".git" are both pinned, so adding or reordering names means
  // updating these two lines.
  EXPECT_EQ(skipped_folder_names().size(), 10u);
  EXPECT_EQ(skipped_folder_names()[3], ".git");
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under "sub" the tool names are written as plain files, not folders. Both tests below expect
    // "sub" to list empty, so these names are left out whatever kind of entry bears them.
    for (const char* f : {"photo.JPG", "notes.Markdown", "clip.3gp", "README", "archive.tar.gz", "x.env", ".env",
                          ".github/ci.yml", ".astro/types.d.ts", ".git/HEAD", "Node_Modules/x.js", "DIST/a.html",
                          "target/b.o", "sub/.git", "sub/Node_Modules", "sub/DIST", "sub/target", "sub/.obsidian"})
      t.write(std::string("v/") + f, "x");
    t.mkdir("v/empty");
    // Times are set after the last write, because creating an entry changes its folder's modified
    // time. 1700000000 s and 123456789 ns should list as 1700000000123 ms.
    for (auto it = fs::recursive_directory_iterator(t / "v"); it != fs::recursive_directory_iterator(); ++it)
      set_mtime(it->path(), 1700000000, 123456789);
    // The recursive iterator does not yield its starting folder, so "v" is set separately.
    set_mtime(t / "v", 1700000000, 123456789);
  }
  std::string tree(bool include_hidden) {
    auto entries = build_vault_tree(t / "v", include_hidden);
    normalise(entries);
    return entries.dump(1);
  }
  // Builds the expected text of one file entry. ordered_json keeps insertion order, so the order
  // of keys written here is the order the listing must produce.
  std::string file(const std::string& name, const char* kind, const std::string& folder = "") {
    std::string path = (t / "v").string() + folder + "/" + name;
    return ordered_json{{"name", name}, {"path", path}, {"isDir", false}, {"kind", kind},
                        {"modifiedMs", 1700000000123}, {"createdMs", 0}}
        .dump();
  }
  TempDir t;
};

TEST_F(Listing, AnswersEntriesWithTheirKeysInOrder) {
  auto v = (t / "v").string();
  std::string want =
      "[" + file("README", "other") + "," + file("archive.tar.gz", "other") + "," + file("clip.3gp", "audio") +
      "," +
      R"({"name":"empty","path":")" + v +
      R"(/empty","isDir":true,"modifiedMs":1700000000123,"createdMs":0,"children":[]},)" +
      file("notes.Markdown", "markdown") + "," + file("photo.JPG", "image") + "," +
      R"({"name":"sub","path":")" + v + R"(/sub","isDir":true,"modifiedMs":1700000000123,"createdMs":0,"children":[]},)" +
      file("x.env", "text") + "]";
  // Compared as text, not as JSON values, so that a change in key order fails. Parsing and dumping
  // again only removes the indentation from tree().
  EXPECT_EQ(ordered_json::parse(tree(false)).dump(), want);
}

TEST_F(Listing, HiddenEntriesOnlyOnRequestAndNeverTheToolFolders) {
  auto entries = ordered_json::parse(tree(true));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e["name"]);
  // ".git", "Node_Modules", "DIST" and "target" exist on disk but stay out even with hidden
  // entries on, while ".astro", ".env" and ".github" now appear.
  EXPECT_EQ(names, (std::vector<std::string>{".astro", ".env", ".github", "README", "archive.tar.gz", "clip.3gp",
                                             "empty", "notes.Markdown", "photo.JPG", "sub", "x.env"}));
  auto sub = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e["name"] == "sub"; });
  EXPECT_EQ((*sub)["children"], ordered_json::array());
}

TEST(ListingTimes, ModifiedFromTheFileAndCreatedFromTheBirthTime) {
  TempDir t;
  // Taken before the files are made, so a birth time can be told from the modified times set
  // below.
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  set_mtime(t.write("v/old.md", "x"), -86400, 0);
  // The nanoseconds are cut, not rounded: 999999999 ns must give 999 ms, not carry into the next
  // second.
  set_mtime(t.write("v/new.md", "x"), 1700000000, 999999999);
  auto entries = build_vault_tree(t / "v", false);
  normalise(entries);
  ASSERT_EQ(entries.size(), 2u);
  // Before 1970 the modified time is 0; the birth time (when the system keeps one) is now.
  EXPECT_EQ(entries[1]["name"], "old.md");
  EXPECT_EQ(entries[1]["modifiedMs"], 0);
  EXPECT_EQ(entries[0]["modifiedMs"], 1700000000999);
  // Listed a second time because normalise() has cleared createdMs in the first result.
  auto raw = build_vault_tree(t / "v", false);
  for (const auto& e : raw) {
    std::int64_t created = e["createdMs"];
    std::int64_t modified = e["modifiedMs"];
    // Either the file system gave no birth time and the modified time stands in, or the birth time
    // is recent. The 2000 ms allow for coarse or slightly lagging file clocks.
    EXPECT_TRUE(created == modified || created >= before - 2000) << e.dump();
  }
}

TEST(ListingWalk, UnreadableFolderListsEmpty) {
  // Permission bits do not stop root, so the folder would list its file and the test would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir t;
  t.write("v/locked/secret.md", "x");
  ::chmod((t / "v/locked").c_str(), 0);
  auto entries = build_vault_tree(t / "v", false);
  // The locked folder itself is still listed; just its children are missing, and the rest of the
  // listing does not fail.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["children"], ordered_json::array());
}

TEST(ListingWalk, FolderLinksAreWalkedAndACycleEnds) {
  TempDir t;
  t.write("v/a/n.md", "x");
  t.mkdir("v/b");
  fs::create_symlink(t / "v", t / "v/a/loop");
  fs::create_symlink(t / "v/a", t / "v/b/to-a");
  fs::create_symlink(t / "v/a/gone", t / "v/dangling.md");
  auto entries = build_vault_tree(t / "v", false);
  normalise(entries);
  ASSERT_EQ(entries.size(), 3u);
  // A link whose target is gone is listed as a file with time 0 rather than dropped.
  EXPECT_EQ(entries[2]["name"], "dangling.md");
  EXPECT_EQ(entries[2]["isDir"], false);
  EXPECT_EQ(entries[2]["modifiedMs"], 0);
  auto a = entries[0]["children"];
  ASSERT_EQ(a.size(), 2u);
  // "loop" points at the vault, which is above it, so it shows as a folder but is not entered
  // again.
  EXPECT_EQ(a[0]["name"], "loop");
  EXPECT_EQ(a[0]["isDir"], true);
  EXPECT_EQ(a[0]["children"], ordered_json::array());
  // A link to a folder beside, not above, is walked in full.
  auto to_a = entries[1]["children"][0];
  EXPECT_EQ(to_a["path"], (t / "v/b/to-a").string());
  ASSERT_EQ(to_a["children"].size(), 2u);
  // Paths are spelled through the link, not resolved to "v/a/n.md".
  EXPECT_EQ(to_a["children"][1]["path"], (t / "v/b/to-a/n.md").string());
}

TEST(AstroRoot, TheVaultOrFiveParentsButNeverTheHomeOrAbove) {
  TempDir t;
  ScopedEnv home("HOME", (t / "home").string());
  auto deep = t.mkdir("home/work/1/2/3/4/5/vault");
  // From "vault" the parents are 5, 4, 3, 2 and 1, which makes five; "work" is the sixth and out
  // of reach.
  EXPECT_EQ(find_astro_root(deep), std::nullopt);
  t.write("home/work/astro.config.ts", "");  // six up
  EXPECT_EQ(find_astro_root(deep), std::nullopt);
  t.write("home/work/1/astro.config.cts", "");  // five up
  EXPECT_EQ(find_astro_root(deep), t / "home/work/1");
  t.write("home/work/1/2/3/4/5/vault/astro.config.mjs", "");
  // The config in "1" is still there, so this shows that the vault's own config wins over one
  // further up.
  EXPECT_EQ(find_astro_root(deep), deep);

  auto notes = t.mkdir("home/notes");
  t.write("home/astro.config.mjs", "");
  t.write("astro.config.mjs", "");
  // Configs now lie in the home folder and above it, both within five parents, yet neither is
  // taken.
  EXPECT_EQ(find_astro_root(notes), std::nullopt);
  // The home folder itself may be the vault holding the config.
  EXPECT_EQ(find_astro_root(t / "home"), t / "home");
}

class ListVault : public ::testing::Test {
 protected:
  // The grants path is process-wide. It is pointed into the temporary folder so the tests use
  // their own record, and TearDown puts it back to none.
  void SetUp() override { set_grants_path(t / "config/wexa-vault-grants.json"); t.mkdir("config"); }
  void TearDown() override { set_grants_path(std::nullopt); }
  // Folds both outcomes into one string, "listed" or the error, so a single comparison also shows
  // which error came back.
  std::string fails(std::string_view path, bool hidden = false) {
    auto r = list_vault(path, hidden);
    return r ? "listed" : r.error();
  }
  TempDir t;
};

TEST_F(ListVault, RefusesWhatIsNotAPickedFolder) {
  t.write("v/a.md", "x");
  EXPECT_EQ(fails((t / "v").string()), kNotPicked);
  // Neither this file nor the missing path was granted, yet each gets its own error: these checks
  // come before the one for a grant.
  EXPECT_EQ(fails((t / "v/a.md").string()), "not a folder");
  EXPECT_EQ(fails((t / "missing").string()), "No such file or directory (os error 2)");
  // Even an explicit grant for the root folder opens nothing.
  add_vault_grant("/");
  EXPECT_EQ(fails("/"), kNotPicked);
}

TEST_F(ListVault, OpensAGrantedFolderAndKeepsItForFoldersInside) {
  ScopedEnv home("HOME", (t / "home").string());
  auto site = t.mkdir("site");
  t.write("site/astro.config.mjs", "");
  auto vault = t.mkdir("site/src/content");
  t.write("site/src/content/posts/a.md", "x");
  auto other = t.mkdir("other");
  add_vault_grant(vault);
  add_vault_grant(other);

  ASSERT_EQ(fails(vault.string()), "listed");
  EXPECT_EQ(open_project()->vault, vault);
  // The config two folders up makes "site" the project's root while the vault stays the folder
  // that was picked.
  EXPECT_EQ(open_project()->root, site);
  // Inside the open project no grant is needed and the record stays.
  EXPECT_EQ(fails((vault / "posts").string()), "listed");
  // "site" was not granted and lies above the vault; it is listed because it is the open project's
  // root.
  EXPECT_EQ(fails(site.string()), "listed");
  EXPECT_EQ(open_project()->vault, vault);

  EXPECT_TRUE(path_exists((vault / "posts/a.md").string()));
  ASSERT_EQ(fails(other.string()), "listed");
  EXPECT_EQ(open_project()->vault, other);
  EXPECT_EQ(open_project()->root, std::nullopt);
  // The file still exists. The answer is false because opening "other" replaced the project it
  // belonged to.
  EXPECT_FALSE(path_exists((vault / "posts/a.md").string()));
  // The earlier grant outlives the switch, so the first vault opens again without being picked
  // anew.
  EXPECT_EQ(fails(vault.string()), "listed");
  EXPECT_EQ(open_project()->vault, vault);
}

// A folder a site's configuration names (a data loader's, "../..") is listed through the
// project-folder call: outside the open project it is refused, even under a granted folder,
// and the project on screen stays open.
TEST_F(ListVault, AProjectFolderListingNeverSwitchesTheProject) {
  ScopedEnv home("HOME", (t / "home").string());
  auto picked = t.mkdir("picked");
  auto site = t.mkdir("picked/site");
  t.write("picked/site/src/data/a.json", "{}");
  t.write("picked/elsewhere/b.json", "{}");
  add_vault_grant(picked);
  // The grant is for "picked", and a folder beneath it can be opened as a project of its own.
  ASSERT_EQ(fails(site.string()), "listed");
  auto listed = list_project_folder((site / "src/data").string(), false);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 1u);
  // One folder spelled two ways, through ".." and directly. It lies under the grant but outside
  // "site", so both must be refused.
  for (const std::string& outside : {(site / "../elsewhere").string(), (t / "picked/elsewhere").string()})
    EXPECT_EQ(list_project_folder(outside, false).error(), "That location is outside the open project.") << outside;
  EXPECT_EQ(list_project_folder((site / "src/data/a.json").string(), false).error(), "not a folder");
  EXPECT_EQ(open_project()->vault, site);
}

TEST_F(ListVault, AConfigInTheHomeFolderOpensNothingBeyondTheVault) {
  ScopedEnv home("HOME", (t / "home").string());
  auto notes = t.mkdir("home/notes");
  t.write("home/astro.config.mjs", "");
  t.write("home/.ssh/id_ed25519", "key");
  add_vault_grant(notes);
  ASSERT_EQ(fails(notes.string()), "listed");
  // With no root recorded, the project reaches no further than "notes", and the two files below,
  // which do exist, answer false.
  EXPECT_EQ(open_project()->root, std::nullopt);
  EXPECT_FALSE(path_exists((t / "home/.ssh/id_ed25519").string()));
  EXPECT_FALSE(path_exists((t / "home/astro.config.mjs").string()));
}

TEST(ListingNames, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
  TempDir t;
  t.write("v/bad\xff.md", "x");
  auto entries = build_vault_tree(t / "v", false);
  ASSERT_EQ(entries.size(), 1u);
  // Name and path both carry the replacement character, so the listed path no longer matches the
  // bytes on disk. The kind is still found from the intact extension.
  EXPECT_EQ(entries[0]["name"], "bad\uFFFD.md");
  EXPECT_EQ(entries[0]["path"], (t / "v").string() + "/bad\uFFFD.md");
  EXPECT_EQ(entries[0]["kind"], "markdown");
}

}  // namespace
}  // namespace wexa
