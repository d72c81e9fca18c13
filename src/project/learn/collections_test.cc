/*
 * Checks the folder walks on temporary trees and the script readers on short fragments. The trees
 * mix wanted files with hidden, skipped and differently cased names, so that an expected list or
 * count also proves what was left out. The tables pair a script with its expected result and print
 * the script when a row fails.
 */
#include "project/learn/collections.h"

#include <gtest/gtest.h>

#include "project/learn/page_params.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The expected counts are folder notes, file notes, mdx and md. The folder notes are index.md and
// notes/index.mdx; the file notes are post.md, post2.MDX, .hidden.md and Dist/w.md. Two of these
// six are mdx and four are md. A file called just ".md" has no extension and is not counted.
TEST(CountCollectionNotes, IndexNotesSkippedFoldersAndHiddenFiles) {
  TempDir blog;
  for (const char* rel : {"index.md", "post.md", "post2.MDX", "notes/index.mdx", ".hidden.md", "node_modules/x.md",
                          ".git/y.md", "dist/z.md", "Dist/w.md", "readme.txt", ".md"})
    blog.write(rel, "");
  // Dist is not a skipped name: only the exact names are.
  EXPECT_EQ(count_collection_notes(blog.path()), (CollectionStats{2, 4, 2, 4}));
  EXPECT_TRUE(has_mdx_files(blog.path()));
  TempDir plain;
  plain.write("a.md", "");
  // The one MDX file lies in a skipped folder, so the answer must be false.
  plain.write("node_modules/b.mdx", "");
  EXPECT_FALSE(has_mdx_files(plain.path()));
  // A missing folder gives zeros and no error.
  EXPECT_EQ(count_collection_notes(plain / "missing"), CollectionStats{});
}

// The extension matches in any letter case, but names starting with a dot or underscore are
// dropped, whether they are files or folders.
TEST(CollectAstroPages, SortedDepthFirstWithoutHiddenOrPrivate) {
  TempDir pages;
  for (const char* rel : {"a.astro", "B.astro", "a/index.astro", "_drafts/x.astro", ".x.astro", "blog/_Layout.astro",
                          "blog/[slug].astro", "Blog.ASTRO", "node_modules/n.astro", "notes.md"})
    pages.write(rel, "");
  std::vector<fs::path> found;
  collect_astro_pages(pages.path(), found);
  std::vector<std::string> rel;
  for (const auto& p : found) rel.push_back(p.lexically_relative(pages.path()).string());
  // Byte order of the names within a folder: "a" sorts before "a.astro", and a folder is walked
  // where it stands.
  EXPECT_EQ(rel, (std::vector<std::string>{"B.astro", "Blog.ASTRO", "a/index.astro", "a.astro", "blog/[slug].astro"}));
}

TEST(RouteSegments, DynamicAndRest) {
  EXPECT_TRUE(is_dynamic_segment("[slug]"));
  EXPECT_TRUE(is_dynamic_segment("[...slug]"));
  // A bracket inside the outer pair rules the segment out.
  EXPECT_FALSE(is_dynamic_segment("[[x]]"));
  EXPECT_FALSE(is_dynamic_segment("[]"));
  EXPECT_FALSE(is_dynamic_segment("slug"));
  EXPECT_EQ(rest_param_name("[...slug]"), "slug");
  // An empty rest name is still a rest parameter, unlike the plain segment below, which gives
  // nothing.
  EXPECT_EQ(rest_param_name("[...]"), "");
  EXPECT_EQ(rest_param_name("[slug]"), std::nullopt);
}

// Repeated names appear once, in the order of first use. Type arguments are skipped rather than
// read, so a variable needs a quoted value bound before the call; the same binding after it gives
// nothing. An arrow function as default is no quoted value.
TEST(CollectCollectionNames, QuotesTypeArgumentsAndBoundNames) {
  const struct {
    const char* script;
    std::vector<std::string> want;
  } cases[] = {
      {"getCollection(\"blog\"); getCollection(\"blog\"); getCollection('docs')", {"blog", "docs"}},
      {"getCollection(`${kind}`)", {}},
      {"getCollection('')", {}},
      {"const name = \"blog\";\ngetCollection<\"blog\">(name)", {"blog"}},
      {"getCollection<\"blog\">(name);\nconst name = \"blog\";", {}},
      {"async function list(collection = 'posts') { return getCollection(collection, (e) => !e.data.draft); }", {"posts"}},
      {"function list(collection?: CollectionKey<Map<'a', 'b'>> = \"docs\") { getCollection(collection) }", {"docs"}},
      {"const f = (c = () => 'x') => getCollection(c)", {}},
      {"getCollection<Array<number>>('nested')", {"nested"}},
      {"getCollection<'open'('x')", {}},
      {"mygetCollection('no')", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_collection_names(c.script), c.want) << c.script;
}

TEST(PageParams, ValuesSlugFieldsAndFilePath) {
  const struct {
    const char* script;
    std::optional<std::string> slug_field;
    bool file_path;
  } cases[] = {
      {"return posts.map((post) => ({ params: { slug: post.data.slug || post.id } }))", "slug", false},
      {"const slug = entry.data.permalink;\nreturn [{ params: { slug } }]", "permalink", false},
      {"params: { slug: post.data.meta.slug }", std::nullopt, false},
      {"params: { slug: post.slug }", std::nullopt, false},
      {"params: { slug: post.id }", std::nullopt, false},
      {"params: { slug: post.data.slug ?? post.id }", "slug", false},
      {"params: { slug: post.data.slug.toLowerCase() }", std::nullopt, false},
      {"params: { other: 1 }, x: { params: { slug: e.data.s } }", "s", false},
      {"params: { slug: e.data.first }\nparams: { slug: e.data.second }", "first", false},
      {"params: { slug: e.filePath.replace('.md', '') }", std::nullopt, true},
      {"const x = 1;", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slug_field_from_params(c.script, "slug"), c.slug_field) << c.script;
    EXPECT_EQ(params_mention_file_path(c.script), c.file_path) << c.script;
  }
  // Without any params object there is no value.
  EXPECT_EQ(params_value("x", "slug"), std::nullopt);
}

TEST(PageParams, DataMembersAndMentions) {
  EXPECT_TRUE(has_data_member("entry.data.lang === x", "lang"));
  EXPECT_FALSE(has_data_member("entry.lang; data.lang", "lang"));
  // The order of the names decides and not their place in the text, where locale comes first.
  EXPECT_EQ(first_data_member("e.data.locale; e.data.lang", {"lang", "locale"}), "lang");
  EXPECT_EQ(first_data_member("e.data.lng", {"lang", "locale"}), std::nullopt);
  // Here the place in the text decides: "blog" starts at 3 and "posts" at 7.
  EXPECT_EQ(earliest_mention("getblogposts", {"posts", "blog"}), "blog");
  // Both names start at 3, so the one listed first wins, and it is returned in its own spelling.
  EXPECT_EQ(earliest_mention("getposts", {"Posts", "post"}), "Posts");
  EXPECT_EQ(earliest_mention("load", {"posts"}), std::nullopt);
}

}  // namespace
}  // namespace wexa
