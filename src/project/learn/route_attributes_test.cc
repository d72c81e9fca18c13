/*
 * Pins the accepted and refused source shapes of the three text scanners with small snippets. The
 * exclusion and dropped-prefix tests run tables of cases, and the index-name test calls its
 * function directly. Dropped prefixes also need a temporary site, because a constant in a RegExp
 * template may come from an imported module.
 */
#include "project/learn/route_attributes.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;

// Starts from an empty list on each call, so one case cannot hide a duplicate or leave a prefix
// for the next.
std::vector<std::string> prefixes(std::string_view text) {
  std::vector<std::string> out;
  collect_not_page_prefixes(text, out);
  return out;
}

// Near misses stand beside the matches: a missing `!`, an id read from the entry's data, a
// template placeholder. The case with `a` in two quote styles shows that equal prefixes are kept
// once.
TEST(RouteAttributes, NotPagePrefixes) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"posts.filter((p) => !p.id.startsWith('posts/archive/'))", {"posts/archive/"}},
      {"posts.filter((p) => p.id.startsWith('posts/archive/'))", {}},
      {"posts.filter((p) => !p.data.id.startsWith('x/'))", {}},
      {"posts.filter(({ data }) => !data.id.startsWith('x/'))", {}},
      {"posts.filter((p) => ! p.id.startsWith(`a`) && !p.id.startsWith(\"a\") && !id.startsWith('${x}'))", {"a"}},
      {"posts.filter((p) => !p.id.match(/^archive\\/old/))", {"archive"}},
      {"posts.filter((p) => p.id.match(/^(?!_)/))", {"_"}},
      {"posts.filter((p) => p.id.match(/^(?!drafts\\/)/))", {}},
      {"posts.filter((p) => p.id.match(/^archive/))", {}},
      {"getCollection('b', (data) => !data.id.match(/^old/))", {"old"}},
      {"getCollection('b', (e) => !data.id.match(/^old/))", {}},
      {"!e.id.startsWith('a/') || !e.id.match(/^b-c.d/)", {"a/", "b-c.d"}},
  };
  // The vectors are compared in order, so the last case also fixes that startsWith results precede
  // match results.
  for (const auto& c : cases) EXPECT_EQ(prefixes(c.text), c.want) << c.text;
}

TEST(RouteAttributes, IndexName) {
  EXPECT_EQ(index_name_of("params: { slug: post.id.replace('/index', '') }"), "index");
  EXPECT_EQ(index_name_of("params: { slug: post.id.replace(\"/_index\", ``) }"), "_index");
  EXPECT_EQ(index_name_of("params: { slug: post.id.replace('index', '') }"), std::nullopt);
  EXPECT_EQ(index_name_of("params: { slug: post.id.replace('/index', '-') }"), std::nullopt);
  EXPECT_EQ(index_name_of("params: { slug: post.data.id.replace('/index', '') }"), std::nullopt);
  // The first call has no id receiver and the second a slash inside the name, so the search must
  // reach the third.
  EXPECT_EQ(index_name_of("a.slug.replace('/x', ''); b.id.replace('/a/b', ''); c.id.replace('/main', '')"), "main");
}

// LOCAL resolves inside the script and FOLDER through its import. NUM is a number, so it gives no
// prefix.
TEST(RouteAttributes, DroppedPrefix) {
  TempDir site;
  site.write("src/pages/consts.ts", "export const FOLDER = 'guides';\n");
  SiteFiles files(site.path());
  ResolutionContext ctx{site.path(), {}, files};
  const std::string script = "import { FOLDER } from './consts';\nconst LOCAL = 'docs';\nconst NUM = 3;\n";
  const struct {
    const char* value;
    std::optional<std::string> want;
  } cases[] = {
      {"post.id.replace('blog/', '')", "blog/"},
      {"post.id.replace(/^blog\\//, '')", "blog/"},
      {"post.id.replace('blog', '')", std::nullopt},
      {"post.id.replace('blog/2024/', '')", std::nullopt},
      {"post.id.replace('/', '')", std::nullopt},
      {"post.id.replace('b.g/', '')", std::nullopt},
      {"post.id.replace(new RegExp(`^${LOCAL}/`), '')", "docs/"},
      {"post.id.replace(new RegExp(`^${FOLDER}\\/`), '')", "guides/"},
      {"post.id.replace(new RegExp(`^${NUM}/`), '')", std::nullopt},
      {"post.id.replace(new RegExp(`^${LOCAL/`), '')", std::nullopt},
      {"post.id.replace(new RegExp('^docs/'), '')", std::nullopt},
      {"post.id.replace('x', '').replace('blog/', '')", std::nullopt},
      {"post.id.replace('blog/', '-')", std::nullopt},
  };
  // The folder passed is src/pages, against which './consts' resolves to the file written above.
  for (const auto& c : cases)
    EXPECT_EQ(dropped_prefix_of(c.value, script, site / "src/pages", ctx), c.want) << c.value;
}

}  // namespace
}  // namespace wexa
