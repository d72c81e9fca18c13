/*
 * Checks the index lookups and the path helpers with tables of inputs and expected results, using
 * in-memory file lists only. Failing table rows print their input.
 */
#include "links/note_index.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

using Opt = std::optional<std::string>;

TEST(NoteIndex, ResolvesNamesByFileNameThenStemShortestFirst) {
  // The list holds deliberate collisions: several files share the stem "post", and two paths
  // differ only in case.
  const NoteIndex index = build_note_index({"b/c/post.md", "x/post.md", "a/post.md", "post", "blog/post.md",
                                            "Notes/Index.md", "notes/index.md", "notes/a.b.md", ".env", "Über.md"});
  const struct {
    const char* name;
    Opt want;
  } names[] = {
      {"Post", "post"},  // the name table before the stem table
      {"post.md", "a/post.md"},
      {"a.b", "notes/a.b.md"},
      {".env", ".env"},
      {"über", "Über.md"},
      {"missing", std::nullopt},
  };
  // "post.md" has four candidates; x/post.md and a/post.md tie at nine characters, so byte order
  // picks a/post.md.
  for (const auto& c : names) EXPECT_EQ(resolve_by_name(index, c.name), c.want) << c.name;

  const struct {
    const char* path;
    Opt want;
  } paths[] = {
      {"NOTES/INDEX.MD", "notes/index.md"},  // the later of two that lower-case alike
      {"notes", "notes/index.md"},
      {"notes/", "notes/index.md"},
      {"blog/post", "blog/post.md"},
      {"b/c/post.md/", "b/c/post.md"},
      {"notes/a.b", std::nullopt},  // a '.' in the last segment: no extension is tried
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : paths) EXPECT_EQ(resolve_note_path(index, c.path), c.want) << c.path;

  // No file here is named just "post", so the lookup falls through to the stems, where equal
  // lengths are again settled by byte order.
  EXPECT_EQ(resolve_by_name(build_note_index({"x/post.md", "a/post.md"}), "Post"), "a/post.md");
}

TEST(NoteIndex, JoinsNormalisesAndDecodesPaths) {
  const struct {
    const char* base;
    const char* target;
    Opt want;
  } joins[] = {
      {"a/b", "../../c", "c"}, {"a", "../../c", std::nullopt}, {"a", "/x/./y", "x/y"},
      {"", ".", std::nullopt}, {"a", "", "a"},                   {"a", "b\\c", "a/b\\c"},
      {"a", "..", std::nullopt}, {"A/b", "./C//d/", "A/b/C/d"},
  };
  // A backslash is no separator for the join, so "b\c" stays one segment; converting it is left to
  // normalize_rel_path.
  for (const auto& c : joins) EXPECT_EQ(join_vault_path(c.base, c.target), c.want) << c.base << " + " << c.target;

  EXPECT_EQ(normalize_rel_path("./notes/a.md"), "notes/a.md");
  EXPECT_EQ(normalize_rel_path("\\notes\\b.md"), "notes/b.md");
  // Only the front is stripped: the trailing slash and space survive.
  EXPECT_EQ(normalize_rel_path("././//x/ "), "x/ ");
  EXPECT_EQ(normalize_rel_path("./"), "");

  // Incomplete or non-hex escapes pass through unchanged, while %FF decodes to a byte that is
  // invalid UTF-8 and becomes U+FFFD.
  for (auto [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
           {"a%2", "a%2"}, {"%zz", "%zz"}, {"%C3%A9", "é"}, {"%FF", "\xEF\xBF\xBD"}, {"a+b%20c", "a+b c"}, {"%", "%"}})
    EXPECT_EQ(percent_decode(in), out) << in;

  // In "dir.png/readme" the dot belongs to a folder, so it gives no extension.
  for (auto [target, image] : std::initializer_list<std::pair<const char*, bool>>{
           {"Photo.PNG#x", true}, {"img/logo.svg", true}, {"file.pdf", false}, {"dir.png/readme", false},
           {" a%2Ejpg ", true}, {"noext", false}})
    EXPECT_EQ(is_image_name(target), image) << target;
}

}  // namespace
}  // namespace wexa
