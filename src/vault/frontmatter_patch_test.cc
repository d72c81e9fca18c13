/*
 * Checks the patcher from pure text up to a command working on real files. The table-driven tests
 * pass literals through functions that touch no disk and compare whole results, so a stray change
 * to any other byte fails too. The command test needs its vault registered with the gate before
 * the first patch, because the gate refuses paths while no project is open. Its steps share one
 * note, and later expectations rely on the text left by the first successful patch.
 */
#include "vault/frontmatter_patch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;

// In the row with three title lines, the first (index 1) becomes the new line. Index 3, its
// continuations 4 and 5, and index 6 are dropped, while x and y keep their places.
TEST(FrontMatterPatch, ChangesOnlyTheKeysLines) {
  const struct {
    const char* before;
    const char* key;
    // Held as json so that rows can cover a list, null, a boolean and a number, each with its own
    // written form: the array holding x comes out as [x].
    json value;
    const char* after;
  } cases[] = {
      {"Hello", "title", "Post", "---\ntitle: Post\n---\nHello"},
      {"", "title", "Post", "---\ntitle: Post\n---\n"},
      {"\xEF\xBB\xBFHello\n", "title", "Post", "\xEF\xBB\xBF---\ntitle: Post\n---\nHello\n"},
      {"a\nb\r\nc", "title", "Post", "---\r\ntitle: Post\r\n---\r\na\nb\r\nc"},
      {"---\ntitle: Old\nauthor: A\n---\nbody\n", "title", "New", "---\ntitle: New\nauthor: A\n---\nbody\n"},
      {"\xEF\xBB\xBF---\r\ntitle: Old\nauthor: A\r\n---\r\n", "title", "New",
       "\xEF\xBB\xBF---\r\ntitle: New\r\nauthor: A\r\n---\r\n"},
      {"---\ntags:\n  - a\n- b\n-\nauthor: A\n---\n", "tags", json::array({"x"}), "---\ntags: [x]\nauthor: A\n---\n"},
      {"---\ntitle: A\nx: 1\ntitle: B\n  more\n- item\ntitle:\ny: 2\n---\n", "title", "C", "---\ntitle: C\nx: 1\ny: 2\n---\n"},
      {"---\ntitles: x\ntitle:x\n  title: x\nTitle: x\n---\n", "title", "T",
       "---\ntitles: x\ntitle:x\n  title: x\nTitle: x\ntitle: T\n---\n"},
      {"---\na: 1\n\n# end\n---\n", "title", "T", "---\na: 1\n\n# end\ntitle: T\n---\n"},
      {"---\ntitle:\tOld\n...\nbody", "title", "New", "---\ntitle: New\n...\nbody"},
      {"---  \na: 1\n---\t\n", "title", "T", "---  \na: 1\ntitle: T\n---\t\n"},
      {"----\na: 1\n----\n", "title", "T", "---\ntitle: T\n---\n----\na: 1\n----\n"},
      {" ---\n", "title", "T", "---\ntitle: T\n---\n ---\n"},
      {"---\n---\n", "title", nullptr, "---\ntitle: null\n---\n"},
      {"---\ntitle: x\n---", "draft", true, "---\ntitle: x\ndraft: true\n---"},
      {"---\na: 1\n---\n", "n", 2.5, "---\na: 1\nn: 2.5\n---\n"},
      // A key in quotes is the same key: its line is replaced, not joined by a second one.
      {"---\n'astro': patch # bump\n\"b\": 1  # keep\n---\nbody", "astro", "minor",
       "---\nastro: minor\n\"b\": 1  # keep\n---\nbody"},
      {"---\r\nastro: x\r\n\"astro\":\r\n  - y\r\n'b': 2\r\n---\r\n", "astro", "z", "---\r\nastro: z\r\n'b': 2\r\n---\r\n"},
      {"---\n'it''s': x\n---\n", "it's", "z", "---\nit's: z\n---\n"},
      {"---\n# only a comment\n\n---\n", "title", "T", "---\n# only a comment\n\ntitle: T\n---\n"},
  };
  for (const auto& c : cases) {
    auto got = patch_front_matter(c.before, c.key, c.value);
    // This must stop the test on failure, since the next line dereferences the result, which is
    // undefined when it holds an error.
    ASSERT_TRUE(got) << c.before << ": " << got.error();
    EXPECT_EQ(*got, c.after) << c.before;
  }
  EXPECT_EQ(patch_front_matter("---\ntitle: x\n", "title", "y").error(), "unterminated frontmatter block");
  EXPECT_EQ(patch_front_matter("---", "title", "y").error(), "unterminated frontmatter block");
  // A block that is a value or a list has no keys to set: a key line would leave it unreadable.
  for (const char* note : {"---\nt\n---\nbody", "---\n- a\n- b\n---\n", "---\n42\n---\n", "---\n'just text'\n...\n"})
    EXPECT_EQ(patch_front_matter(note, "title", "y").error(), "The frontmatter is not a set of keys, so no key can be set in it.")
        << note;
}

// Quoted rows are compared after YAML unquoting: the escape \x74 is t, so that row matches, while
// 'titl''e' reads as titl'e and does not.
TEST(FrontMatterPatch, DefinesKeyOnlyAtTheStartWithAColonAndSpace) {
  const struct {
    const char* line;
    bool sets;
  } cases[] = {
      {"title:\n", true},   {"title: x\r\n", true}, {"title:\tx", true}, {"title:", true},
      {"title:x", false},   {"title :x", false},    {"Title: x", false}, {"  title: x", false},
      {"titles: x", false}, {"title", false},   {"", false},
      {"'title': x", true},  {"\"title\":\r\n", true}, {"\"ti\\x74le\":\tx", true}, {"'title':", true},
      {"'title':x", false},  {"'title' : x", false}, {"'title", false}, {"\"title\\\"\": x", false},
      {"'titl''e': x", false}, {"'Title': x", false}, {" 'title': x", false}, {"\"title: x\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(defines_key(c.line, "title"), c.sets) << c.line;
}

TEST(FrontMatterPatch, KeysThatWouldBreakTheBlockAreRefused) {
  // The tab is a control character too, but the white space test runs first and decides the
  // message.
  for (const char* key : {"", "  ", "\t"}) EXPECT_EQ(check_front_matter_key(key).error(), "empty key") << key;
  for (const char* key : {"a\nb", "a\rb", "a\x01", "a: b", "#x", " title", "title ", "- x", "[a]", "&a", "*a", "\"q\"",
                          "'q'", "a #b", "{x}", "? x", "a\u0085"})
    EXPECT_EQ(check_front_matter_key(key).error(), "invalid key") << key;
  // A colon or # inside a key is fine without the space that gives it meaning. Übung holds the
  // byte 0x9C, yet passes because control characters are judged by decoded code point, here
  // U+00DC.
  for (const char* key : {"title", "og:image", "a b", "draft-2", "1", "Übung", "a#b", "x-"})
    EXPECT_TRUE(check_front_matter_key(key)) << key;
}

class PatchCommand : public ::testing::Test {
 protected:
  // The gate's record is process-wide and is never cleared, so each test replaces it with its own
  // vault. The path is stored as given but compared with canonical ones, so it must already be
  // canonical.
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  // The note needs its full path: the command resolves it on its own and does not join it to the
  // vault.
  Result patch(const std::filesystem::path& note, std::string_view key, const json& value) {
    return update_frontmatter_value(vault.path().string(), note.string(), key, value);
  }
  TempDir vault;
};

TEST_F(PatchCommand, WritesOnceAndLeavesTheFileAloneOnEveryRefusal) {
  auto note = vault.write("a.md", "---\ntitle: Old\n---\nbody");
  ASSERT_TRUE(patch(note, "title", "New").value().is_null());
  EXPECT_EQ(read_file(note), "---\ntitle: New\n---\nbody");
  struct stat before, after;
  ASSERT_EQ(::stat(note.c_str(), &before), 0);
  // Patching in the same value yields the bytes already on disk, so no write is due; the inode
  // comparison below detects one.
  ASSERT_TRUE(patch(note, "title", "New").value().is_null());
  ASSERT_EQ(::stat(note.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // an atomic write would have put a new file there

  auto value = vault.write("value.md", "---\nt\n---\nbody\n");
  EXPECT_EQ(patch(value, "title", "y").error(), "The frontmatter is not a set of keys, so no key can be set in it.");
  EXPECT_EQ(read_file(value), "---\nt\n---\nbody\n");

  auto open = vault.write("open.md", "---\ntitle: x\nbody");
  EXPECT_EQ(patch(open, "title", "y").error(), "unterminated frontmatter block");
  EXPECT_EQ(read_file(open), "---\ntitle: x\nbody");
  EXPECT_EQ(patch(note, " ", "y").error(), "empty key");
  EXPECT_EQ(patch(note, "a: b", "y").error(), "invalid key");
  EXPECT_EQ(read_file(note), "---\ntitle: New\n---\nbody");
  EXPECT_EQ(patch(vault.write("a.txt", "x"), "title", "y").error(), "not a markdown file");
  // The name passes as markdown, so only the directory check can refuse this one.
  EXPECT_EQ(patch(vault.mkdir("dir.md"), "title", "y").error(), "not a markdown file");
  EXPECT_EQ(patch(vault.write("latin1.md", "caf\xE9"), "title", "y").error(), "stream did not contain valid UTF-8");
  // Resolving the path fails first, so the system's error text comes back before the name or key
  // is looked at.
  EXPECT_EQ(patch(vault / "missing.md", "title", "y").error(), "No such file or directory (os error 2)");
  TempDir outside;
  EXPECT_EQ(patch(outside.write("o.md", "x"), "title", "y").error(), "path escapes vault");
  auto ro = vault.write("ro.md", "x");
  // Replacing a file by rename needs write permission on its folder, not on the file, so this case
  // pins down that the note's own mode is respected.
  std::filesystem::permissions(ro, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                       std::filesystem::perms::others_read);
  EXPECT_EQ(patch(ro, "title", "y").error(), "ro.md is read-only or in use by another program.");
  EXPECT_EQ(read_file(ro), "x");
}

}  // namespace
}  // namespace wexa
