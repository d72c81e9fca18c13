/*
 * Checks, on small sites written to a temporary folder or on script text passed in directly, how
 * re-exports are followed, how a function's text is gathered with its helpers, which calls count
 * as discarded, and when a layout renders a page's entry. The tracing cases share one helper that
 * feeds the result of trace_export into imported_function_text, so each expected string shows both
 * the name used in the declaring module and the first line found there.
 */
#include "project/resolve/exports.h"

#include <gtest/gtest.h>

#include "project/resolve/layout.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;

// Gives "-" when nothing is traced, otherwise the declared name, a colon and the first line of the
// first block. The file at `rel` must have been written before, because the result of read_limited
// is dereferenced unchecked.
std::string traced(const TempDir& site, std::string_view rel, std::string_view name) {
  SiteFiles files(site.path());
  ResolutionContext ctx{site.path(), {}, files};
  auto path = site / rel;
  auto found = trace_export(path, *files.read_limited(path), name, ctx);
  if (!found) return "-";
  auto texts = imported_function_text(found->script, found->name);
  return found->name + ": " + (texts.empty() ? "" : texts[0].substr(0, texts[0].find('\n')));
}

TEST(TraceExport, FollowsTwoHopsAndNoMore) {
  TempDir site;
  site.write("page.ts", "export { default as getPosts } from \"./posts\";\nexport * from './star';\n"
                        "export * as ns from './ns';\nexport { hop } from './hop1';\n");
  site.write("posts.ts", "export default async function load() {\n  return getCollection('posts');\n}\n");
  site.write("star.ts", "export function fromStar() {}\n");
  site.write("ns.ts", "export function inNs() {}\n");
  site.write("hop1.ts", "export { hop } from './hop2';\n");
  site.write("hop2.ts", "export { hop } from './hop3';\n");
  site.write("hop3.ts", "export function hop() {}\n");
  site.write("a.ts", "export { loop } from './b';\n");
  site.write("b.ts", "export { loop } from './a';\n");
  // The printed name is "default", not "getPosts": the alias belongs to page.ts, while the result
  // carries the name used in posts.ts.
  EXPECT_EQ(traced(site, "page.ts", "getPosts"), "default: export default async function load() {");
  EXPECT_EQ(traced(site, "page.ts", "fromStar"), "fromStar: export function fromStar() {}");
  // `export * as ns` exposes only the name ns, so inNs is not an export of page.ts.
  EXPECT_EQ(traced(site, "page.ts", "inNs"), "-");
  // From page.ts the declaration is three hops away (hop1, hop2, hop3), one over the limit;
  // starting at hop1.ts, as in the next check, it is two.
  EXPECT_EQ(traced(site, "page.ts", "hop"), "-");
  EXPECT_EQ(traced(site, "hop1.ts", "hop"), "hop: export function hop() {}");
  // The two modules re-export from each other and neither declares the name, so the search has to
  // end with nothing.
  EXPECT_EQ(traced(site, "a.ts", "loop"), "-");
}

TEST(ImportedFunctionText, DefaultNameAndFiveLevels) {
  std::string script =
      "const getPosts = async () => level1();\n"
      "export default getPosts;\n"
      "function level1() { return level2(); }\n"
      "function level2() { return level3() + self(); }\n"
      "function level3() { return level4(); }\n"
      "function level4() { return level5(); }\n"
      "function level5() { return 'deep'; }\n";
  auto texts = imported_function_text(script, "default");
  // The blocks are getPosts and level1 to level4; level5 would be a sixth. The call to self adds
  // nothing, as the script does not declare it.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_TRUE(texts[0].starts_with("const getPosts"));
  EXPECT_TRUE(texts[4].starts_with("function level4"));
  EXPECT_TRUE(imported_function_text(script, "nothing").empty());
}

TEST(IsDiscardedCall, StatementsAgainstUsedValues) {
  const struct {
    const char* text;
    const char* name;
    bool want;
  } cases[] = {
      {"setup();\nconst x = load();", "setup", true},
      {"{ await setup() }", "setup", true},
      {"const a = setup();", "setup", false},
      {"setup(); const b = setup();", "setup", false},
      {"x.log(1);\n", "x.log", true},
      {"y.x.log(1);\n", "x.log", false},
      {"setup", "setup", false},
      {"setup( ", "setup", false},
  };
  // One used value spoils the whole text, as in `setup(); const b = setup();`. A bare name or a
  // call that never closes does not count as a call.
  for (const auto& c : cases) EXPECT_EQ(is_discarded_call(c.text, c.name), c.want) << c.text;
}

TEST(LayoutRendersContent, SpreadPropsIntoARenderingLayout) {
  TempDir site;
  site.write("src/layouts/Post.astro", "---\nconst { entry } = Astro.props;\nconst { Content } = await render(entry);\n---\n<Content />");
  site.write("src/layouts/Plain.astro", "---\n---\n<slot />");
  // Both tags spread the props, so the first two checks differ only in what the layout file
  // renders.
  const std::string page = "<Layout title='x' {...Astro.props} />\n<PlainLayout {...Astro.props}/>";
  SiteFiles files(site.path());
  ResolutionContext ctx{site.path(), {}, files};
  auto folder = site / "src/pages";
  std::vector<ImportBinding> rendering = {{"Layout", "default", "../layouts/Post.astro"}};
  std::vector<ImportBinding> plain = {{"PlainLayout", "default", "../layouts/Plain.astro"}};
  std::vector<ImportBinding> named = {{"Layout", "Layout", "../layouts/Post.astro"}};
  std::vector<ImportBinding> missing = {{"Layout", "default", "../layouts/Gone.astro"}};
  EXPECT_TRUE(layout_renders_content(rendering, page, folder, ctx));
  EXPECT_FALSE(layout_renders_content(plain, page, folder, ctx));
  EXPECT_FALSE(layout_renders_content(named, page, folder, ctx));
  EXPECT_FALSE(layout_renders_content(missing, page, folder, ctx));
  // `<LayoutX` begins with the same characters as `<Layout`, but its spread must not be credited
  // to Layout.
  EXPECT_FALSE(layout_renders_content(rendering, "<Layout title='x' />\n<LayoutX {...Astro.props} />", folder, ctx));
}

}  // namespace
}  // namespace wexa
