/*
 * Checks the embedded UI against the build directory it was packed from, then the lookup rule and
 * the compression on small data made in the tests. The embedded tests share one context but make a
 * new server for each request, which works because an answer owns its strings. Keys, bytes,
 * content types and policy headers are all compared, so a fault in packing shows up as well as one
 * in serving.
 */
#include "context/asset_server.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_context.h"
#include "context/asset_pack.h"
#include "context/security_policy.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

// Built once for the whole run. An exception from the build would surface in the first test that
// asks for the context.
const AppContext& context() {
  static const AppContext ctx = build_app_context(embedded_ui_assets());
  return ctx;
}

AssetServer server() { return AssetServer(embedded_ui_assets(), context().page_policy); }

// The main script is the one module script the built page names.
std::string main_script_key() {
  // The key is read out of the served page because built file names can change from build to
  // build. A tag with src="./assets/x.js" gives "/assets/x.js"; the "./" is matched but not
  // captured. A missing page or tag gives an empty string, which the caller must check.
  auto page = server().serve("/index.html");
  std::smatch m;
  std::regex tag(R"re(<script type="module"[^>]* src="\./([^"]+)")re");
  if (!page || !std::regex_search(page->bytes, m, tag)) return "";
  return "/" + m[1].str();
}

TEST(EmbeddedAssets, RootAndEmptyPathAnswerThePageWithThePolicy) {
  auto disk = testing::read_file(fs::path(WEXA_UI_DIST_DIR) / "index.html");
  // Guards against a wrong build directory: without content on disk the comparison below would say
  // nothing about the file.
  ASSERT_FALSE(disk.empty());
  for (const char* path : {"", "/"}) {
    auto got = server().serve(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(got->key, "/index.html");
    EXPECT_EQ(got->bytes, disk);
    EXPECT_EQ(got->content_type, "text/html; charset=utf-8");
    EXPECT_EQ(got->csp, context().page_policy);
  }
}

TEST(EmbeddedAssets, MainScriptIsServedAsBuilt) {
  std::string key = main_script_key();
  ASSERT_FALSE(key.empty());
  auto got = server().serve(key);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->key, key);
  // Table keys begin with a slash. It is cut off here, since joining an absolute path to the
  // directory would replace the directory.
  EXPECT_EQ(got->bytes, testing::read_file(fs::path(WEXA_UI_DIST_DIR) / key.substr(1)));
  EXPECT_EQ(got->content_type, "text/javascript");
  EXPECT_EQ(got->csp, "");
}

TEST(EmbeddedAssets, UnknownPathsAnswerThePage) {
  // The last path shows that serve does not strip a query: "settings?x=1" is looked up whole,
  // matches no key and so ends at the page.
  for (const char* path : {"/settings", "/no/such/file.js", "/assets/", "settings?x=1"}) {
    auto got = server().serve(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(got->key, "/index.html") << path;
    EXPECT_FALSE(got->csp.empty());
  }
}

TEST(EmbeddedAssets, EveryScriptsHashIsInScriptSrc) {
  std::smatch m;
  // Captures the sources up to the next semicolon, so a hash that landed in another directive
  // would not count.
  std::regex directive("script-src ([^;]*)");
  ASSERT_TRUE(std::regex_search(context().page_policy, m, directive));
  std::string script_src = m[1].str();
  int scripts = 0;
  for (const auto& e : embedded_ui_assets().entries) {
    if (!is_script_path(e.key)) continue;
    ++scripts;
    auto got = server().serve(e.key);
    ASSERT_TRUE(got) << e.key;
    // The hash is taken from the inflated bytes as served, because that is the text a browser
    // hashes before it lets a script run.
    EXPECT_NE(script_src.find(script_hash_source(got->bytes)), std::string::npos) << e.key;
  }
  // Without this the test would pass on a table that holds no scripts at all.
  EXPECT_GT(scripts, 0);
}

TEST(EmbeddedAssets, EveryFileOfTheBuildIsInTheTable) {
  fs::path dist = WEXA_UI_DIST_DIR;
  std::vector<std::string> on_disk;
  for (const auto& f : fs::recursive_directory_iterator(dist))
    if (f.is_regular_file()) on_disk.push_back("/" + fs::relative(f.path(), dist).generic_string());
  // Directory iteration has no fixed order. The table's keys are left unsorted, so the equality
  // below also proves the order that the binary search in find needs.
  std::sort(on_disk.begin(), on_disk.end());
  std::vector<std::string> in_table;
  for (const auto& e : embedded_ui_assets().entries) in_table.emplace_back(e.key);
  EXPECT_EQ(in_table, on_disk);
}

// The serving rule on a small table of its own: path, path.html, path/index.html, then the page.
TEST(AssetServer, TriesHtmlAndIndexFormsBeforeThePage) {
  struct Packed {
    std::string key, data, bytes;
  };
  std::vector<Packed> files = {{"/about.html", "", "about"}, {"/docs/index.html", "", "docs"},
                               {"/index.html", "", "page"}, {"/logo.svg", "", "<svg/>"}};
  std::vector<AssetEntry> entries;
  // The entries hold views into these strings, so all data is filled in first and `files` must not
  // change while the table is in use.
  for (auto& f : files) f.data = deflate_bytes(f.bytes);
  for (auto& f : files) entries.push_back({f.key, f.data, f.bytes.size(), content_type_for(f.key)});
  AssetTable table{entries, {}};
  AssetServer s(table, "policy");
  // "/logo" gets the page although "/logo.svg" exists, since only HTML forms are tried. The svg
  // itself carries no policy.
  const struct {
    const char* path;
    const char* body;
    const char* csp;
  } cases[] = {
      {"/about", "about", "policy"}, {"/about.html", "about", "policy"}, {"/docs", "docs", "policy"},
      {"/docs/", "docs", "policy"},  {"/logo.svg", "<svg/>", ""},        {"/logo", "page", "policy"},
      {"", "page", "policy"},
  };
  for (const auto& c : cases) {
    auto got = s.serve(c.path);
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(got->bytes, c.body) << c.path;
    EXPECT_EQ(got->csp, c.csp) << c.path;
  }
  // The first two entries are "/about.html" and "/docs/index.html", so even the last candidate,
  // "/index.html", is missing.
  AssetTable no_page{std::span(entries).first(2), {}};
  EXPECT_FALSE(AssetServer(no_page, "policy").serve("/missing"));
}

TEST(AssetPack, DamagedEntriesAreRefused) {
  std::string z = deflate_bytes("hello hello hello");
  EXPECT_EQ(inflate_bytes(z, 17), "hello hello hello");
  // The text is 17 bytes long, so one byte less must be refused, and so must half of the stream
  // with the right size.
  EXPECT_FALSE(inflate_bytes(z, 16));
  EXPECT_FALSE(inflate_bytes(z.substr(0, z.size() / 2), 17));
  EXPECT_EQ(inflate_bytes(deflate_bytes(""), 0), "");
}

}  // namespace
}  // namespace wexa
