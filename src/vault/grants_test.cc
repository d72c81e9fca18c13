/*
 * Tests the grants store through its JSON file, either by adding grants and reading the file back
 * or by writing the text by hand and asking what it grants. The fixture points the process-wide
 * store at a file in a fresh temporary folder and unsets it afterwards. Hand-written text takes
 * effect at once because the store reads the file again on each check. The last test forks two
 * writers to show that the lock holds between processes.
 */
#include "vault/grants.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

class Grants : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grants file's folder must exist first: add_vault_grant locks it and writes into it.
    t.mkdir("config");
    file = t / "config/wexa-vault-grants.json";
    set_grants_path(file);
  }
  // Runs before the fixture's members are destroyed, so the store lets go of the path while the
  // temporary folder still exists.
  void TearDown() override { set_grants_path(std::nullopt); }
  void write(std::string_view text) { t.write("config/wexa-vault-grants.json", text); }
  TempDir t;
  fs::path file;
};

TEST_F(Grants, WritesCanonicalKeysPrettyOldestFirst) {
  auto a = t.mkdir("a");
  t.mkdir("b");
  // `b` has to exist for `b/..` to resolve. The key is then that of `a`, so the third call finds
  // it in the list and adds nothing.
  add_vault_grant(t / "b/../a/");
  add_vault_grant(t / "b");
  add_vault_grant(a);  // already there
  EXPECT_EQ(read_file(file), "[\n  \"" + a.string() + "\",\n  \"" + (t / "b").string() + "\"\n]\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Grants, ChecksFoldersBelowAGrantAndComparesExactly) {
  auto notes = t.mkdir("Notes");
  t.mkdir("Notes/deep/er");
  t.mkdir("Notes2");
  add_vault_grant(notes);
  EXPECT_TRUE(is_granted_folder(notes.string()));
  EXPECT_TRUE(is_granted_folder((notes / "deep/er").string()));
  EXPECT_FALSE(is_granted_folder((t / "Notes2").string()));
  EXPECT_FALSE(is_granted_folder((t / "notes").string()));
  // A grant reaches down to subfolders, never up to the parent.
  EXPECT_FALSE(is_granted_folder(t.path().string()));
  EXPECT_EQ(load_vault_grants().size(), 1u);

  // An entry written by hand in other letters names another folder.
  write("[\"" + (t / "NOTES").string() + "\"]");
  EXPECT_FALSE(is_granted_folder(notes.string()));
}

TEST_F(Grants, ReadsLenientlyAndCountsADamagedFileAsEmpty) {
  auto a = t.mkdir("a").string();
  // One bad item voids the whole list: with `3` as second item, the good first entry grants
  // nothing either. Trailing white space is allowed, so the last case (17 << 20 = 17,825,792
  // spaces) fails on size alone.
  const struct {
    std::string text;
    bool granted;
  } cases[] = {
      {"\xEF\xBB\xBF[\"" + a + "\"]", true},
      {" \r\n\t[\"" + a + "\"]\n\n", true},
      {"[\"" + a + "\"] x", false},
      {"{\"a\":\"" + a + "\"}", false},
      {"[\"" + a + "\", 3]", false},
      {"[\"" + a + "\xff\"]", false},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[\"" + a + "\"]", false},
      {"", false},
      {"[\"" + a + "\", " + std::string(300, '[') + std::string(300, ']') + "]", false},
      // Larger than any list the program writes: not read at all.
      {"[\"" + a + "\"]" + std::string(17u << 20, ' '), false},
  };
  for (const auto& c : cases) {
    write(c.text);
    // The message is cut because one case is over 17 MiB long.
    EXPECT_EQ(is_granted_folder(a), c.granted) << c.text.substr(0, 200);
  }
  // The next grant replaces the damaged file with a list of itself.
  write("{oops");
  add_vault_grant(a);
  EXPECT_EQ(load_vault_grants(), std::vector<std::string>{a});
}

TEST_F(Grants, KeepsTheNewest200) {
  std::string text = "[";
  for (int i = 0; i < 200; ++i) text += (i ? ",\"/g/" : "\"/g/") + std::to_string(i) + "\"";
  write(text + "]");
  // The list grows to 201 entries, one over the limit, so the oldest, /g/0, is dropped and /g/1
  // becomes the front.
  add_vault_grant(t.mkdir("new"));
  auto list = load_vault_grants();
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(list.front(), "/g/1");
  EXPECT_EQ(list.back(), (t / "new").string());
}

TEST_F(Grants, NeverTheRootAndOnlyPickedFolders) {
  add_vault_grant("/");
  add_vault_grant("");
  EXPECT_FALSE(fs::exists(file));
  // A root entry put in by hand is skipped when checking; otherwise it would grant every folder.
  write("[\"/\"]");
  EXPECT_FALSE(is_granted_folder(t.path().string()));
  write("[]");

  on_scope_path_allowed(t.write("picked.md", "x"));
  on_scope_path_allowed(t / "vanished");
  EXPECT_EQ(load_vault_grants(), std::vector<std::string>{});
  fs::create_symlink(t.mkdir("real"), t / "link");
  on_scope_path_allowed(t / "link");
  EXPECT_EQ(load_vault_grants(), std::vector<std::string>{(t / "real").string()});

  // A start-up folder that does not exist is kept as typed.
  add_vault_grant("later/site/");
  // The key loses its trailing slash. Being relative, the entry is passed over by
  // is_granted_folder.
  EXPECT_EQ(load_vault_grants().back(), "later/site");
}

TEST_F(Grants, NoPathMeansNothingIsReadOrWritten) {
  auto a = t.mkdir("a");
  write("[\"" + a.string() + "\"]");
  set_grants_path(std::nullopt);
  EXPECT_FALSE(is_granted_folder(a.string()));
  add_vault_grant(t.mkdir("b"));
  set_grants_path(file);
  EXPECT_EQ(load_vault_grants(), std::vector<std::string>{a.string()});
}

TEST_F(Grants, TwoProcessesAddingAtOnceLoseNothing) {
  for (int i = 0; i < 100; ++i) t.mkdir("f/" + std::to_string(i));
  // Used as a starting signal: no byte is written, and read returns 0 once the last write end is
  // closed. Each child therefore closes its own copy first, or it would wait for itself.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      ::close(gate[1]);
      char go;
      // Both start when the parent closes the pipe.
      if (::read(gate[0], &go, 1) < 0) ::_exit(3);
      // Child 0 adds folders 0 to 49 and child 1 adds 50 to 99. The total of 100 stays below the
      // limit of 200, so a missing entry can only mean a lost update.
      for (int i = c * 50; i < c * 50 + 50; ++i) add_vault_grant(t / "f" / std::to_string(i));
      ::_exit(0);
    }
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read only after both children have been waited for, so the file is final.
  auto list = load_vault_grants();
  EXPECT_EQ(list.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_granted_folder((t / "f" / std::to_string(i)).string())) << i;
}

}  // namespace
}  // namespace wexa
