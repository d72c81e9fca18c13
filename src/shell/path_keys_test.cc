/*
 * Exercises the path helpers in two ways. The key, display, join, name, sibling and containment
 * cases compare text alone, while the resolving and case-change cases make real entries in a
 * temporary folder, because those helpers ask the file system. One case also runs a second thread
 * against the resolver to reach the gap between its two lookups.
 */
#include "shell/path_keys.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;

TEST(PathKey, DropsTrailingSlashesAndKeepsCase) {
  // Only trailing '/' goes: the doubled slash inside a path stays, and so does a trailing
  // backslash, which is an ordinary name character on Linux.
  const struct { const char* path; const char* key; } cases[] = {
      {"/home/u/Blog/", "/home/u/Blog"}, {"/a//b//", "/a//b"}, {"/", "/"},
      {"///", "/"},                      {"a\\b\\", "a\\b\\"}, {"/ÄΣ/", "/ÄΣ"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_key(c.path), c.key) << c.path;
  EXPECT_NE(path_key("/home/u/Blog"), path_key("/home/u/blog"));
}

TEST(PathDisplay, ReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(path_display("/v/caf\xC3\xA9.md"), "/v/café.md");
  EXPECT_EQ(path_display("/v/caf\xE9.md"), "/v/caf\uFFFD.md");
}

TEST(JoinFolderPath, JoinsPlainPartsOnly) {
  EXPECT_EQ(join_folder_path("/v", "posts//2024/").value(), std::filesystem::path("/v/posts/2024"));
  EXPECT_EQ(join_folder_path("/v", "a\\b").value(), std::filesystem::path("/v/a/b"));
  EXPECT_EQ(join_folder_path("/v", "").value(), std::filesystem::path("/v"));
  // The first path would still end up inside /v, but '..' is refused wherever it stands, without
  // working out where it leads.
  for (const char* bad : {"posts/../secret", "..", "./x", "C:/x", "a:b"})
    EXPECT_EQ(join_folder_path("/v", bad).error(), "invalid folder path") << bad;
}

TEST(IsPlainName, AcceptsOneNormalComponent) {
  for (const char* yes : {"note.md", ".hidden", "a/", "é"}) EXPECT_TRUE(is_plain_name(yes)) << yes;
  for (const char* no : {"..", ".", "C:", "a:b", "a/b", "a\\b", "/a", "\\a", ""}) EXPECT_FALSE(is_plain_name(no)) << no;
  // The length of 3 carries the NUL into the view; as a C string this would be just "a" and pass.
  EXPECT_FALSE(is_plain_name(std::string_view("a\0b", 3)));
}

TEST(SiblingPath, ReplacesTheLastComponent) {
  EXPECT_EQ(sibling_path("/v/notes/a.md", ".a.md.1.0.tmp"), std::filesystem::path("/v/notes/.a.md.1.0.tmp"));
  // The trailing '/' is ignored, so `notes` is the component replaced, not an empty name after it.
  EXPECT_EQ(sibling_path("/v/notes/", "b"), std::filesystem::path("/v/b"));
  EXPECT_EQ(sibling_path("a.md", "b.md"), std::filesystem::path("b.md"));
  EXPECT_EQ(sibling_path("/", "x"), std::filesystem::path("/x"));
}

TEST(ResolveNewPath, AppendsMissingNamesToTheCanonicalAncestor) {
  TempDir dir;
  dir.mkdir("Posts");
  dir.write("Posts/old.md", "x");
  std::filesystem::create_directory_symlink(dir / "Posts", dir / "link");

  EXPECT_EQ(resolve_new_path(dir / "Posts/old.md").value(), dir / "Posts/old.md");
  // The lookup fails for post.md, May and 2024 in turn, then `link` resolves to Posts and the
  // three names are appended in reverse order of collection.
  EXPECT_EQ(resolve_new_path(dir / "link/2024/May/post.md").value(), dir / "Posts/2024/May/post.md");
  // Since x is missing, the path cannot be resolved as a whole, and '..' is no name that could be
  // appended.
  EXPECT_EQ(resolve_new_path(dir / "Posts/x/..").error(), "invalid path");
  EXPECT_EQ(resolve_new_path("relative-nowhere/x.md").error(), "invalid path");

  // A dangling link may point anywhere: it is not a free name.
  std::filesystem::create_symlink("/nonexistent-wexa-target", dir / "dangling");
  EXPECT_EQ(resolve_new_path(dir / "dangling").error(), "invalid path");
  // Here x.md is set aside as missing first; the refusal comes one step up, when lstat finds the
  // link.
  EXPECT_EQ(resolve_new_path(dir / "dangling/x.md").error(), "invalid path");
}

// Two writers of one new file: the second may find the name made between its two looks.
TEST(ResolveNewPath, ANameMadeWhileResolvingIsStillResolved) {
  TempDir dir;
  const auto folder = dir / ".wexa";
  // Declared after `dir` and `folder`, so its destructor stops and joins the thread before either
  // of them goes.
  std::jthread maker([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      ::mkdir(folder.c_str(), 0700);
      ::rmdir(folder.c_str());
    }
  });
  for (int i = 0; i < 5000; ++i) {
    auto resolved = resolve_new_path(folder / "config.json");
    ASSERT_TRUE(resolved) << resolved.error() << " after " << i;
    // The answer is the same whether the folder exists at that moment (one name appended) or not
    // (two).
    EXPECT_EQ(*resolved, folder / "config.json");
  }
}

TEST(IsSameOrUnder, ComparesWholeComponents) {
  EXPECT_TRUE(is_same_or_under("/a/b", "/a"));
  EXPECT_TRUE(is_same_or_under("/a/", "/a"));
  EXPECT_TRUE(is_same_or_under("/a", "/"));
  // "/a2" begins with "/a" as text, but the next character is '2' rather than '/'.
  EXPECT_FALSE(is_same_or_under("/a2", "/a"));
  EXPECT_FALSE(is_same_or_under("/A/b", "/a"));
  EXPECT_FALSE(is_same_or_under("/a", "/a/b"));
}

TEST(IsCaseOnlyChange, NeedsOneEntryAndNamesEqualButForCase) {
  TempDir dir;
  dir.write("a.md", "one");
  dir.write("A.md", "two");  // two files: ext4 keeps case
  ASSERT_EQ(::link((dir / "a.md").c_str(), (dir / "b.md").c_str()), 0);

  // Each pair fails a different check: here two inodes, then names that differ beyond case, then
  // equal keys, and last a stat that fails.
  EXPECT_FALSE(is_case_only_change(dir / "a.md", dir / "A.md"));
  EXPECT_FALSE(is_case_only_change(dir / "a.md", dir / "b.md"));  // one inode, other name
  EXPECT_FALSE(is_case_only_change(dir / "a.md", dir / "a.md"));
  EXPECT_FALSE(is_case_only_change(dir / "a.md", dir / "missing.md"));
}

}  // namespace
}  // namespace wexa
