/*
 * Checks the JSON answer of learn_project against sites laid out on disk: copied fixtures, an
 * unpacked npm pack, or files written from case tables. Most tests go through learn, which first
 * makes the site the open project, because both paths must pass the gate. The last test opens its
 * project by hand and calls through the dispatcher, to see that refused paths open no site files.
 * Many answers are compared as compact text, which also pins key order.
 */
#include "project/learn/project_model.h"

#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "project/resolve/site_files.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using Files = std::vector<std::pair<const char*, std::string>>;

// The root serves as both vault and project, so both path checks pass. EXPECT_TRUE is used since
// gtest's fatal assertions need a function returning void; after a failure the caller gets a
// string in place of an object.
ordered_json learn(const fs::path& root) {
  set_open_project(root, root);
  auto model = learn_project(root.string(), root.string());
  EXPECT_TRUE(model) << model.error();
  return model ? *model : ordered_json("error");
}

ordered_json learn_files(const Files& files) {
  TempDir site;
  // A path ending in a slash, such as src/content/Notes/, gives a folder without files.
  for (const auto& [rel, text] : files) site.write(rel, text);
  return learn(site.path());
}

// Builds the expected dump of a route with nothing set but collection and prefix: false flags,
// null fields and an empty notPagePrefixes. The text must follow the key order of the model.
std::string route_text(const char* collection, const char* prefix, const char* rest = "") {
  return std::string(R"({"collection":")") + collection + R"(","urlPrefix":")" + prefix +
         R"(","keepsFolders":false,"slugField":null,"localeField":null,"localePrefixed":false,"droppedPrefix":null,)"
         R"("notPagePrefixes":[],"indexName":null)" + rest + "}";
}

// Works on a copy so that a test can add files without touching the source tree.
fs::path copy_fixture(const TempDir& work, const char* name) {
  fs::copy(fs::path(WEXA_SOURCE_DIR) / "tests/fixtures" / name, work / name, fs::copy_options::recursive);
  return work / name;
}

TEST(LearnProject, BlogFixture) {
  TempDir work;
  auto root = copy_fixture(work, "blog-site");
  auto model = learn(root);
  // fileNotes is the sum of one .md and one .mdx file; notes kept as index files in folders of
  // their own would count under folderNotes.
  EXPECT_EQ(model["collections"].dump(), R"([{"name":"blog","folderNotes":0,"fileNotes":2,"mdxCount":1,"mdCount":1}])");
  EXPECT_EQ(model["routes"].dump(), "[" + route_text("blog", "/blog/") + "]");
  EXPECT_EQ(model["hasMdx"], true);
  EXPECT_EQ(model["entryRoutePrefixes"].dump(), R"(["/blog/"])");
  EXPECT_EQ(model["astroPageCount"], 2);
  EXPECT_EQ(model["contentConfig"], (root / "src/content.config.ts").string());
  EXPECT_EQ(model["contentConfigSource"], testing::read_file(root / "src/content.config.ts"));
  EXPECT_EQ(model["astroConfigPath"], (root / "astro.config.mjs").string());
  EXPECT_EQ(model["themeFamily"], "unknown");
  // Twelve keys, in their order.
  std::vector<std::string> keys;
  // ordered_json iterates in insertion order, so a moved, renamed or added key fails the
  // comparison.
  for (const auto& [key, value] : model.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"collections", "routes", "contentConfig", "contentConfigSource",
                                            "astroConfigSource", "astroConfigPath", "hasMdx", "themeFamily",
                                            "defaultLocale", "entryRoutePrefixes", "astroPageCount",
                                            "prefixDefaultLocale"}));
}

TEST(LearnProject, StarlightDocsRouteOnce) {
  TempDir work;
  auto root = copy_fixture(work, "starlight-site");
  auto model = learn(root);
  EXPECT_EQ(model["themeFamily"], "starlight");
  // With no pages at all, this route can come only from add_starlight_route.
  EXPECT_EQ(model["routes"].dump(), "[" + route_text("docs", "/") + "]");
  EXPECT_EQ(model["astroPageCount"], 0);

  // Pages of its own that already give docs at "/": no second route.
  TempDir work2;
  auto variant = copy_fixture(work2, "starlight-site");
  fs::create_directories(variant / "src/pages");
  // A rest page at the root that by itself gives docs at /. The unnamed stream is closed at the
  // end of the statement, so the text is written before learn reads it.
  std::ofstream(variant / "src/pages/[...slug].astro")
      << "---\nimport { getCollection, render } from 'astro:content';\nexport async function getStaticPaths() {\n"
         "  const docs = await getCollection('docs');\n  return docs.map((e) => ({ params: { slug: e.id }, props: e }));\n}\n"
         "const { Content } = await render(Astro.props);\n---\n<Content />\n";
  // The same text as for the bare fixture: a duplicate docs route would show up as another array
  // element.
  EXPECT_EQ(learn(variant)["routes"].dump(), "[" + route_text("docs", "/") + "]");
}

// A site with twelve pages and no collections: the answer has the entry prefix /category/ but no
// route, since a route needs a collection to name.
TEST(LearnProject, AcceleratorStarter) {
  TempDir work;
  auto root = testing::unpack_npm_pack("astro-accelerator", work.path());
  ASSERT_TRUE(root) << root.error();
  auto model = learn(*root);
  EXPECT_EQ(model["collections"], ordered_json::array());
  EXPECT_EQ(model["routes"], ordered_json::array());
  EXPECT_EQ(model["entryRoutePrefixes"].dump(), R"(["/category/"])");
  EXPECT_EQ(model["astroPageCount"], 12);
  EXPECT_EQ(model["hasMdx"], false);
  EXPECT_EQ(model["contentConfig"], nullptr);
  EXPECT_EQ(model["themeFamily"], "unknown");
  EXPECT_EQ(model["defaultLocale"], nullptr);
  EXPECT_EQ(model["prefixDefaultLocale"], nullptr);
  EXPECT_EQ(model["astroConfigSource"], testing::read_file(*root / "astro.config.mjs"));
}

// One unrelated file stands for a project with nothing to learn. Comparing the whole dump pins the
// empty form of each key: [] for lists, null for absent texts and settings.
TEST(LearnProject, EmptyProject) {
  EXPECT_EQ(learn_files({{"x.txt", ""}}).dump(),
            R"({"collections":[],"routes":[],"contentConfig":null,"contentConfigSource":null,"astroConfigSource":null,)"
            R"("astroConfigPath":null,"hasMdx":false,"themeFamily":"unknown","defaultLocale":null,)"
            R"("entryRoutePrefixes":[],"astroPageCount":0,"prefixDefaultLocale":null})");
}

// One page tree per case; the answer's routes as "collection prefix [L]" joined by "; ".
std::string routes_of(const ordered_json& model) {
  std::string out;
  // Only attributes that are set get written, so a plain route is just `blog /blog/`, while a
  // fuller one reads `docs /docs/ drop=docs/ index=index not=drafts/`. The order of the checks
  // below is the order the table's strings must use.
  for (const auto& r : model["routes"]) {
    if (!out.empty()) out += "; ";
    out += r["collection"].get<std::string>() + " " + r["urlPrefix"].get<std::string>();
    if (r["localePrefixed"] == true) out += " L";
    if (!r["slugField"].is_null()) out += " slug=" + r["slugField"].get<std::string>();
    if (!r["localeField"].is_null()) out += " locale=" + r["localeField"].get<std::string>();
    if (!r["droppedPrefix"].is_null()) out += " drop=" + r["droppedPrefix"].get<std::string>();
    if (!r["indexName"].is_null()) out += " index=" + r["indexName"].get<std::string>();
    if (r["keepsFolders"] == true) out += " folders";
    for (const auto& p : r["notPagePrefixes"]) out += " not=" + p.get<std::string>();
  }
  return out;
}

std::string page(std::string_view script, std::string_view body = "<Content />") {
  return "---\n" + std::string(script) + "\n---\n" + std::string(body) + "\n";
}

const std::string kRenderBlog = page(
    "import { getCollection, render } from 'astro:content';\n"
    "export async function getStaticPaths() {\n  const posts = await getCollection('blog');\n"
    "  return posts.map((post) => ({ params: { slug: post.id }, props: post }));\n}\n"
    "const { Content } = await render(Astro.props);");
// Gives the same paths as kRenderBlog but has no render call and no Content tag, so it counts as a
// page that merely lists posts.
const std::string kListBlog = page(
    "import { getCollection } from 'astro:content';\n"
    "export async function getStaticPaths() {\n  const posts = await getCollection('blog');\n"
    "  return posts.map((post) => ({ params: { slug: post.id } }));\n}",
    "<ul></ul>");

// The path gives the prefix: blog/[slug] and blog/[slug]/index both give /blog/. A leading [lang]
// is left out and marks the route L, and a rest segment in the middle is left out too, giving
// /archive/. A leading [...lang] gives two routes, with and without L, since a rest segment may
// also match nothing. A plain parameter in the middle, as in blog/[year]/[slug], gives no route.
// Neither does a page without parameters, one using paginate, or one whose parameter is a tag
// gathered from the entries.
TEST(LearnProject, RoutesFromPages) {
  // The collection comes from the page's getCollection call or, for a rendering page, from a
  // function it imports. That function's name can decide between several calls: getBlogPosts gives
  // blog although posts comes first. Failing both, a collection folder on disk can supply the
  // name, as with notes and pages. The files that re-export from each other and the constant SELF,
  // defined by itself, check that lookups end.
  const struct {
    const char* name;
    // Each list is a whole site. Beside a rendering page of the same collection, the listing page
    // blog/list is dropped from the routes, but alone it is kept. In the layout case the page
    // itself calls no render; the layout it imports does, and that is enough for blog/list to be
    // dropped.
    Files files;
    const char* routes;
    // Expected dump of entryRoutePrefixes. It can hold more than the routes do: /blog/list/ stays
    // here after its route is dropped, and a page without a known collection still adds /.
    const char* prefixes;
  } cases[] = {
      {"an entry page", {{"src/pages/blog/[slug].astro", kRenderBlog}}, "blog /blog/", R"(["/blog/"])"},
      {"a [slug]/index page", {{"src/pages/blog/[slug]/index.astro", kRenderBlog}}, "blog /blog/", R"(["/blog/"])"},
      {"a listing page", {{"src/pages/blog/index.astro", kRenderBlog}}, "", "[]"},
      {"a locale folder first",
       {{"src/pages/[lang]/docs/[...slug].astro", kRenderBlog}, {"src/pages/[lang].astro", kRenderBlog}},
       "blog /docs/ L", R"(["/docs/"])"},
      {"a parameter in the middle", {{"src/pages/blog/[year]/[slug].astro", kRenderBlog}}, "", "[]"},
      {"a rest page at the root", {{"src/pages/[...slug].astro", kRenderBlog}}, "blog /", R"(["/"])"},
      {"a rest segment left out", {{"src/pages/archive/[...rest]/[slug].astro", kRenderBlog}}, "blog /archive/",
       R"(["/archive/"])"},
      {"paginate",
       {{"src/pages/blog/[page].astro", page("export async function getStaticPaths({ paginate }) {\n"
                                             "  return paginate(await getCollection('blog'));\n}\nrender(x);")}},
       "", "[]"},
      {"a tags page",
       {{"src/pages/tags/[tag].astro",
         page("export async function getStaticPaths() {\n  const tags = new Set((await getCollection('blog')).flatMap((p) => p.data.tags));\n"
              "  return [...tags].map((tag) => ({ params: { tag } }));\n}", "<ul />")}},
       "", "[]"},
      {"rendering and listing pages of one prefix",
       {{"src/pages/blog/[a].astro", kListBlog}, {"src/pages/blog/[b].astro", kRenderBlog}}, "blog /blog/",
       R"(["/blog/"])"},
      {"a listing page is dropped beside a rendering one",
       {{"src/pages/blog/list/[slug].astro", kListBlog}, {"src/pages/blog/[slug].astro", kRenderBlog}}, "blog /blog/",
       R"(["/blog/","/blog/list/"])"},
      {"a listing page alone is kept", {{"src/pages/blog/list/[slug].astro", kListBlog}}, "blog /blog/list/",
       R"(["/blog/list/"])"},
      {"an imported function names the collection",
       {{"src/lib/posts.ts", "export async function getPosts() {\n  return getCollection('posts');\n}\n"},
        {"src/pages/p/[slug].astro",
         page("import { getPosts } from '../../lib/posts';\nexport async function getStaticPaths() {\n"
              "  return (await getPosts()).map((p) => ({ params: { slug: p.id } }));\n}\nrender(Astro.props);")}},
       "posts /p/", R"(["/p/"])"},
      {"the imported function counts only for a rendering page",
       {{"src/lib/posts.ts", "export async function getPosts() {\n  return getCollection('posts');\n}\n"},
        {"src/content/notes/a.md", ""},
        {"src/pages/notes/[slug].astro",
         page("import { getPosts } from '../../lib/posts';\nexport async function getStaticPaths() {\n"
              "  return (await getPosts()).map((p) => ({ params: { slug: p.id } }));\n}", "<p />")}},
       "notes /notes/", R"(["/notes/"])"},
      {"getBlogPosts picks blog",
       {{"src/utils/posts.ts",
         "export function getBlogPosts() {\n  const posts = getCollection('posts');\n  return getCollection('blog');\n}\n"},
        {"src/pages/b/[slug].astro",
         page("import { getBlogPosts } from '../../utils/posts.js';\nexport function getStaticPaths() {\n"
              "  return getBlogPosts().map((p) => ({ params: { slug: p.id } }));\n}\nrender(Astro.props);")}},
       "blog /b/", R"(["/b/"])"},
      {"a re-export cycle ends",
       {{"src/a.ts", "export { getPosts } from './b';\n"}, {"src/b.ts", "export { getPosts } from './a';\n"},
        {"src/pages/c/[slug].astro",
         page("import { getPosts } from '../../a';\nconst SELF = SELF.x;\nexport function getStaticPaths() {\n"
              "  getCollection('c');\n"
              "  return getPosts().map((p) => ({ params: { slug: p.id.replace(new RegExp(`^${SELF}/`), '') } }));\n}\n"
              "render(Astro.props);")}},
       "c /c/", R"(["/c/"])"},
      {"a page named by its collection only",
       {{"src/content/pages/a.md", ""}, {"src/pages/[slug].astro", page("render(Astro.props);")}}, "pages /",
       R"(["/"])"},
      {"a page without a collection", {{"src/pages/[slug].astro", page("render(Astro.props);")}}, "", R"(["/"])"},
      {"a layout renders the entry",
       {{"src/layouts/Post.astro", page("const { Content } = await render(Astro.props.entry);")},
        {"src/pages/blog/[slug].astro",
         page("import Post from '../../layouts/Post.astro';\nexport async function getStaticPaths() {\n"
              "  return (await getCollection('blog')).map((e) => ({ params: { slug: e.data.slug }, props: { entry: e } }));\n}",
              "<Post {...Astro.props} />")},
        {"src/pages/blog/list/[slug].astro", kListBlog}},
       "blog /blog/ slug=slug", R"(["/blog/","/blog/list/"])"},
      {"attributes from the page",
       {{"src/pages/docs/[...slug].astro",
         page("export async function getStaticPaths() {\n"
              "  const docs = (await getCollection('docs')).filter((d) => !d.id.startsWith('drafts/'));\n"
              "  return docs.map((d) => ({ params: { slug: d.id.replace('docs/', '') }, slugIndex: d.id.replace('/index', '') }));\n}\n"
              "render(Astro.props);")}},
       "docs /docs/ drop=docs/ index=index not=drafts/", R"(["/docs/"])"},
      {"kept folders and a locale field",
       {{"src/pages/[locale]/[...slug].astro",
         page("export async function getStaticPaths() {\n  return (await getCollection('blog')).map((e) => ({\n"
              "    params: { locale: e.data.locale, slug: e.filePath },\n  }));\n}\nrender(Astro.props);")}},
       "blog / L locale=locale folders", R"(["/"])"},
      {"a rest locale segment gives a second route",
       {{"src/pages/[...lang]/guide/[slug].astro", kRenderBlog}}, "blog /guide/; blog /guide/ L", R"(["/guide/"])"},
  };
  for (const auto& c : cases) {
    auto model = learn_files(c.files);
    // The case name is printed on a mismatch, and the remaining cases still run.
    EXPECT_EQ(routes_of(model), c.routes) << c.name;
    EXPECT_EQ(model["entryRoutePrefixes"].dump(), c.prefixes) << c.name;
  }
}

// For collections, the dot folder .obsidian, the folder home and the loose readme.md are not
// listed, while dist and the empty Notes are; Blog sorts after authors because names are compared
// in lower case. An existing src/content, even an empty one, rules out the fallback to src/pages.
TEST(LearnProject, CollectionsConfigurationAndTheme) {
  const struct {
    const char* name;
    // Some sizes sit on the edge of a limit: a content configuration of 511,999 bytes is returned
    // and one of 512,000 gives null, while a Starlight marker placed after 512,000 spaces goes
    // unseen. With two i18n objects, the first lacks defaultLocale and the commented one is
    // ignored, so the answer is de. A value of the wrong type, the string yes for a boolean, gives
    // null.
    Files files;
    const char* key;
    // A string result keeps its JSON quotes, so starlight is expected with them.
    std::string want;  // compact JSON
  } cases[] = {
      {"collections sorted by lower-cased name",
       {{"src/content/Blog/a.md", ""}, {"src/content/authors/b.md", ""}, {"src/content/Notes/", ""},
        {"src/content/.obsidian/x.md", ""}, {"src/content/home/x.md", ""}, {"src/content/dist/c.mdx", ""},
        {"src/content/readme.md", ""}},
       "collections",
       R"([{"name":"authors","folderNotes":0,"fileNotes":1,"mdxCount":0,"mdCount":1},)"
       R"({"name":"Blog","folderNotes":0,"fileNotes":1,"mdxCount":0,"mdCount":1},)"
       R"({"name":"dist","folderNotes":0,"fileNotes":1,"mdxCount":1,"mdCount":0},)"
       R"({"name":"Notes","folderNotes":0,"fileNotes":0,"mdxCount":0,"mdCount":0}])"},
      {"an empty content folder is not mixed with the fallback",
       {{"src/content/", ""}, {"src/pages/posts/a.md", ""}}, "collections", "[]"},
      {"fallback blog of index notes",
       {{"src/pages/blog/a/index.md", ""}, {"src/pages/blog/b/index.mdx", ""}, {"src/pages/posts/x.astro", ""}},
       "collections", R"([{"name":"blog","folderNotes":2,"fileNotes":0,"mdxCount":1,"mdCount":1}])"},
      {"fallback MDX", {{"src/pages/blog/b/index.mdx", ""}}, "hasMdx", "true"},
      {"MDX outside the collections", {{"src/content/.drafts/x.mdx", ""}, {"src/content/blog/a.md", ""}}, "hasMdx",
       "false"},
      {"MDX in a content file", {{"src/content/x.mdx", ""}}, "hasMdx", "true"},
      {"starlight by the configuration", {{"astro.config.mjs", "integrations: [starlight({})]"}}, "themeFamily",
       "\"starlight\""},
      {"starlight by package.json", {{"package.json", R"({"dependencies":{"@astrojs/starlight":"1"}})"}},
       "themeFamily", "\"starlight\""},
      {"starlight beyond the first 512,000 bytes",
       {{"astro.config.mjs", std::string(512000, ' ') + "@astrojs/starlight"}}, "themeFamily", "\"unknown\""},
      {"tolvo before lurio", {{"src/config.ts", "// [CONFIG:X]\nCONFIG_BLOCK SITE_LANGUAGE"}}, "themeFamily",
       "\"tolvo\""},
      {"lurio", {{"src/config.ts", "// [CONFIG:X]\nFONT_SOURCE"}}, "themeFamily", "\"lurio\""},
      {"markers without [CONFIG:", {{"src/config.ts", "FONTS_SOURCE siteConfig"}}, "themeFamily", "\"custom\""},
      {"markers without [CONFIG: or siteConfig", {{"src/config.ts", "FONTS_SOURCE"}}, "themeFamily", "\"unknown\""},
      {"starlight route after the pages' docs route elsewhere",
       {{"astro.config.mjs", "starlight({})"},
        {"src/pages/guide/[slug].astro", page("getCollection('docs'); render(x);")}},
       "routes", "[" + route_text("docs", "/guide/") + "," + route_text("docs", "/") + "]"},
      {"default locale through a constant",
       {{"astro.config.mjs",
         "const LOCALE = 'fr';\nexport default defineConfig({ i18n: { defaultLocale: LOCALE, locales: ['fr'] } });"}},
       "defaultLocale", "\"fr\""},
      {"a later i18n object holds the key",
       {{"astro.config.mjs", "const a = { i18n: { locales: [] } };\n// i18n: { defaultLocale: 'no' }\n"
                             "export default { i18n: { defaultLocale: 'de', routing: { prefixDefaultLocale: true } } };"}},
       "defaultLocale", "\"de\""},
      {"prefixDefaultLocale", {{"astro.config.mjs", "export default { i18n: { routing: { prefixDefaultLocale: false } } }"}},
       "prefixDefaultLocale", "false"},
      {"prefixDefaultLocale not a boolean",
       {{"astro.config.mjs", "export default { i18n: { routing: { prefixDefaultLocale: 'yes' } } }"}},
       "prefixDefaultLocale", "null"},
      {"content configuration of 511,999 bytes",
       {{"src/content/config.ts", std::string(511999, 'x')}}, "contentConfigSource", "\"" + std::string(511999, 'x') + "\""},
      {"content configuration of exactly 512,000 bytes",
       {{"src/content/config.ts", std::string(512000, 'x')}}, "contentConfigSource", "null"},
      {"content configuration that is not UTF-8", {{"src/content.config.ts", "\xff"}}, "contentConfigSource", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(learn_files(c.files)[c.key].dump(), c.want) << c.name;
}

TEST(LearnProject, ConfigurationLinkedOutside) {
  TempDir site, elsewhere;
  // Holds a usable locale, so the null below shows that the linked text was not read.
  elsewhere.write("astro.config.mjs", "export default { i18n: { defaultLocale: 'en' } }");
  fs::create_symlink(elsewhere / "astro.config.mjs", site / "astro.config.mjs");
  auto model = learn(site.path());
  // The link is reported under its own path inside the site, not its target's: the file is found,
  // and only reading it is refused.
  EXPECT_EQ(model["astroConfigPath"], (site / "astro.config.mjs").string());
  EXPECT_EQ(model["astroConfigSource"], nullptr);
  EXPECT_EQ(model["defaultLocale"], nullptr);
}

TEST(LearnProject, RefusedPathsOpenNothing) {
  TempDir open, outside;
  // Both folders hold the same content, so only their place relative to the open project can make
  // the answers differ.
  open.write("src/content/blog/a.md", "");
  outside.write("src/content/blog/a.md", "");
  set_open_project(open.path(), open.path());
  App app;
  Dispatcher dispatcher{project_commands(), app};
  // Turns the callback's answer into a return value: the callback fills the promise and get waits
  // for it, on whichever thread it runs. `answer` is captured by reference, so this wait also
  // keeps it alive until then.
  auto call = [&](json body) {
    std::promise<Result> answer;
    auto got = answer.get_future();
    dispatcher.dispatch("learn_project", std::move(body), [&](Result r) { answer.set_value(std::move(r)); });
    return got.get();
  };
  // Compared again after the four refused calls, so files opened by earlier tests do not matter.
  auto opened = site_files_opened();
  EXPECT_EQ(call({{"vault", outside.path().string()}, {"projectRoot", open.path().string()}}).error(),
            "That location is outside the open project.");
  EXPECT_EQ(call({{"vault", open.path().string()}, {"projectRoot", outside.path().string()}}).error(),
            "That location is outside the open project.");
  // A missing folder inside the open project gives the system's error text instead of the outside
  // message.
  EXPECT_EQ(call({{"vault", open.path().string()}, {"projectRoot", (open / "gone").string()}}).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(call({{"vault", open.path().string()}}).error(),
            "invalid args `projectRoot` for command `learn_project`: command learn_project missing required key projectRoot");
  EXPECT_EQ(site_files_opened(), opened);
  // The same dispatcher then accepts good paths, which shows that the refusals came from the
  // arguments and not the setup.
  auto model = call({{"vault", open.path().string()}, {"projectRoot", open.path().string()}});
  ASSERT_TRUE(model) << model.error();
  EXPECT_EQ((*model)["collections"].size(), 1u);
}

}  // namespace
}  // namespace wexa
