/*
 * Builds a small vault on disk, scans it through the public command and compares the records field
 * by field and in order. One note holds the varied link forms, and the other files exist mainly as
 * targets. No page addresses are passed, so links that start with a slash and match no file are
 * dropped.
 */
#include "links/scan_links.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

TEST(ScanLinks, ReportsEveryInternalLinkWithWhatItResolvesTo) {
  TempDir vault;
  vault.write("blog/post.md",
              "---\n"
              "cover: [c](other)\n"
              "---\n"
              "[x](other) [y](./img.png) [z](/blog/hello/)\n"
              "[m](missing.md) [n](My%20Note.md#intro) [i](../img/a.png)\n"
              "```js\n"
              "[f](other)\n"
              "~~~\n"
              "[after](other) [[Note]] ![[diagram.png]] ![[Missing Note]]\n"
              "[[sub/Note]] [w](https://example.com) [[folder/]] [t](#top) [[ Note.md |x]]\n");
  vault.write("blog/other.md", "");
  vault.write("My Note.md", "");
  vault.write("Note.md", "");
  vault.write("sub/Note.md", "[up](../Note)\n");
  vault.write("img/a.png", "");
  // Not a Markdown path, so its link must add no record; one would land in `sub` and break the
  // size check.
  vault.write("notes.txt", "[x](Note.md)\n");
  fs::create_directory_symlink(vault.path(), vault / "sub/loop");
  // The gate must know the project before the scan asks it to resolve the path.
  set_open_project(vault.path(), std::nullopt);

  auto got = scan_links(vault.path().string());
  ASSERT_TRUE(got) << got.error();
  ordered_json post = ordered_json::array(), sub = ordered_json::array();
  // Records from any source but the post go to `sub`, so stray ones are caught too.
  for (const auto& r : *got) (r["sourceRel"] == "blog/post.md" ? post : sub).push_back(r);

  // An empty target stands for an unresolved link, so `resolved` is derived from it.
  auto rec = [](const char* target, const char* kind, int line, const char* raw) {
    return ordered_json{{"sourceRel", "blog/post.md"}, {"targetRel", target}, {"kind", kind},
                        {"line", line},                {"raw", raw},         {"resolved", *target != '\0'}};
  };
  // Within a line, Markdown links come before wiki links. Absent by rule are ./img.png (broken
  // image), /blog/hello/ (site address) and [[folder/]] (empty name).
  const ordered_json want = {
      rec("blog/other.md", "markdown", 2, "other"),
      rec("blog/other.md", "markdown", 4, "other"),
      rec("", "markdown", 5, "missing.md"),
      rec("My Note.md", "markdown", 5, "My%20Note.md#intro"),
      rec("img/a.png", "markdown", 5, "../img/a.png"),
      rec("blog/other.md", "markdown", 9, "other"),
      rec("Note.md", "wikilink", 9, "Note"),
      rec("", "embed", 9, "Missing Note"),
      rec("sub/Note.md", "wikilink", 10, "sub/Note"),
      rec("Note.md", "wikilink", 10, "Note.md"),
  };
  EXPECT_EQ(post, want);
  ASSERT_EQ(sub.size(), 1u);  // the loop back to the vault is not walked again
  EXPECT_EQ(sub[0]["targetRel"], "Note.md");
  EXPECT_EQ(sub[0]["sourceRel"], "sub/Note.md");

  EXPECT_EQ(scan_links("/no/such/folder").error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace wexa
