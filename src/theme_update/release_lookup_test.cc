/*
 * Drives theme_check from a temporary site folder through to a local HTTP server and checks the
 * version or the exact sentence that comes back. The fixture opens the folder as the project and
 * points the GitHub and release-server bases at that server. Tables of replies cover the status
 * handling, and scripts written into the site cover hosts and repositories that must be refused
 * before a request goes out. A last test without the fixture checks version order and form
 * encoding directly.
 */
#include "theme_update/release_lookup.h"

#include <gtest/gtest.h>

#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::HttpServer;
using Reply = HttpServer::Reply;

// Spelled out here instead of using kThemeUnreachable, so a change to the user's sentence makes a
// test fail.
constexpr const char* kUnreachable =
    "Wexa could not reach the theme's update server. Check your connection and try again.";

class ThemeLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    set_http_allow_loopback(true);
    // theme_check resolves its root through resolve_project_path, so the temporary folder is made
    // the open project first.
    set_open_project(site.path(), std::nullopt);
  }
  // These settings are made through free functions and outlast the fixture, so both are put back,
  // including the CA file that one test sets.
  void TearDown() override {
    set_http_allow_loopback(false);
    set_http_ca_file(std::nullopt);
  }
  ThemeEndpoints endpoints() const { return theme_endpoints_for(server.url("/api/"), server.url("/rs")); }
  Result check(std::optional<std::string> choice) { return theme_check(site.path().string(), choice, endpoints()); }
  // The owner is taken from the default endpoints, so the route follows that setting.
  std::string lurio_latest() const { return "/api/repos/" + theme_endpoints().github_owner + "/astro-lurio/releases/latest"; }

  testing::TempDir site;
  HttpServer server;
};

TEST_F(ThemeLookup, GitHubTagsAndStatuses) {
  // Gives the site a current version below the good tags in the table, 2.1.0 and 3, so that
  // "newer" is true for both.
  site.write("package.json", R"({"version":"2.0.0"})");
  const struct {
    Reply reply;
    const char* want;  // latest, or the error sentence
    bool ok;
  } cases[] = {
      {{200, R"({"tag_name":" v2.1.0 "})"}, "2.1.0", true},
      {{200, R"({"tag_name":"vv3"})"}, "3", true},
      {{200, R"({"tag_name":"v"})"}, "GitHub sent a reply Wexa could not read.", false},
      {{200, R"({"tag_name":"   "})"}, "GitHub sent a reply Wexa could not read.", false},
      {{200, R"({"tag_name":3})"}, "GitHub sent a reply Wexa could not read.", false},
      {{200, "<html>"}, "GitHub sent a reply Wexa could not read.", false},
      {{200, "{\"tag_name\":\"1\",\"pad\":\"" + std::string(1 << 20, 'x') + "\"}"},
       "GitHub sent a reply Wexa could not read.", false},
      {{403, ""}, "GitHub is limiting requests from this network. Try again in an hour.", false},
      {{429, ""}, "GitHub is limiting requests from this network. Try again in an hour.", false},
      {{404, ""}, "Astro Lurio has no releases yet.", false},
      {{502, ""}, "GitHub answered 502. Try again in a minute.", false},
  };
  for (const auto& c : cases) {
    // The same path gets a new reply on each turn, and each check sends a fresh request to it.
    server.route("GET", lurio_latest(), c.reply);
    auto r = check("astro-lurio");
    if (c.ok) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ((*r)["latest"], c.want);
      EXPECT_EQ((*r)["current"], "2.0.0");
      EXPECT_EQ((*r)["newer"], true);
    } else {
      ASSERT_FALSE(r) << c.want;
      EXPECT_EQ(r.error(), c.want);
    }
  }
  // Belongs to the 502 case, the last in the table; the headers are set before any status is
  // known.
  auto sent = server.requests().back();
  EXPECT_EQ(sent.header("User-Agent"), std::string("Wexa/") + WEXA_VERSION);
  EXPECT_EQ(sent.header("Accept"), "application/vnd.github+json");
}

TEST_F(ThemeLookup, ReleaseServerReplies) {
  const struct {
    Reply reply;
    const char* want;
    bool ok;
  } cases[] = {
      {{200, R"({"version":" v2.0 "})"}, "v2.0", true},
      {{200, R"({"version":""})"}, "The update server sent a reply Wexa could not read.", false},
      {{200, "nope"}, "The update server sent a reply Wexa could not read.", false},
      {{400, ""}, "No Fenwa updates have been published yet.", false},
      {{404, R"({"error":"x"})"}, "No Fenwa updates have been published yet.", false},
      {{500, R"({"error":"The shelves are being restocked."})"}, "The shelves are being restocked.", false},
      {{500, R"({"error":""})"}, "", false},
      {{500, "<html><body>Oops</body></html>", "text/html"},
       "The update server could not answer. Try again in a minute.", false},
  };
  for (const auto& c : cases) {
    // The route has no query, while the request carries "?product=fenwa"; the full target is
    // checked after the loop.
    server.route("GET", "/rs/latest", c.reply);
    auto r = check("fenwa");
    if (c.ok) {
      ASSERT_TRUE(r) << r.error();
      // The "v" stays in the text shown, though comparing drops it: "v2.0" counts as 2, 0.
      EXPECT_EQ((*r)["latest"], c.want);
      // This test writes no package.json, and the site's version then reads as "0.0.0".
      EXPECT_EQ((*r)["current"], "0.0.0");
      EXPECT_EQ((*r)["newer"], true);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.want);
    }
  }
  auto sent = server.requests().back();
  EXPECT_EQ(sent.target, "/rs/latest?product=fenwa");
  EXPECT_EQ(sent.header("User-Agent"), std::string("Wexa/") + WEXA_VERSION);
  // The GitHub media type is added in latest_on_github, not in the shared theme_request, so it
  // must not show up here.
  EXPECT_NE(sent.header("Accept"), "application/vnd.github+json");
}

TEST_F(ThemeLookup, NoThemeAndNoServer) {
  auto off = check("off");
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "Wexa does not know which theme this site is built on.");

  int closed_port;
  {
    // Lives just long enough to yield a port number. Once the block ends nothing listens there,
    // and the lookup fails to connect instead of getting a status.
    HttpServer gone;
    closed_port = gone.port();
  }
  auto r = theme_check(site.path().string(), "fenwa",
                       theme_endpoints_for(std::nullopt, "http://127.0.0.1:" + std::to_string(closed_port)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kUnreachable);
}

// Each script names a source that breaks one rule: a second slash, a "?", a ".." owner, a path
// after the host, an "@", and a port above 65535. The sentence must quote the site's text
// unchanged.
TEST_F(ThemeLookup, SiteTextCannotReshapeTheRequest) {
  const struct {
    const char* script;
    const char* want;
  } cases[] = {
      {"const REPO = 'a/../b';", "a/../b"},
      {"const REPO = 'a/b?x';", "a/b?x"},
      {"const REPO = '../b';", "../b"},
      {"const RELEASES_HOST = 'h/x?y'; const PRODUCT = 'p';", "h/x?y"},
      {"const RELEASES_HOST = 'user@h.example'; const PRODUCT = 'p';", "user@h.example"},
      {"const RELEASES_HOST = 'h.example:99999'; const PRODUCT = 'p';", "h.example:99999"},
  };
  for (const auto& c : cases) {
    site.write("scripts/update.mjs", c.script);
    auto r = check(std::nullopt);
    ASSERT_FALSE(r) << c.script;
    EXPECT_EQ(r.error(), std::string("This site names its theme's release source as ") + c.want +
                             ", which Wexa cannot use, so it asked nothing.");
  }
  // An accepted repository would have been asked for under this server's /api base, so an empty
  // list shows the refusal came first.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ThemeLookup, UnlistedServerOverHttpsWithTheCaFile) {
  // The host comes from the site's script and is not built in, so the /rs base is passed over and
  // the request goes to this server over https.
  HttpServer tls(HttpServer::Transport::Https);
  tls.route("GET", "/latest", Reply{200, R"({"version":"1.0.1"})", "application/json"});
  site.write("package.json", R"({"version":"1.0.0"})");
  // The two trailing slashes must be dropped, or the target would begin with "///latest". The
  // product holds a blank and an "&" to show that both are encoded.
  site.write("scripts/update.mjs",
             "const RELEASES_HOST = '127.0.0.1:" + std::to_string(tls.port()) + "//'; const PRODUCT = 'a b&c';");

  // The server's certificate is not yet trusted at this point; a failed handshake gives the same
  // sentence as a server that cannot be reached.
  auto untrusted = check(std::nullopt);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), kUnreachable);

  set_http_ca_file(tls.ca_file());
  auto r = check(std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // The whole text can be compared because ordered_json keeps keys in the order theme_check adds
  // them.
  EXPECT_EQ(r->dump(), R"({"current":"1.0.0","latest":"1.0.1","newer":true})");
  EXPECT_EQ(tls.requests().back().target, "/latest?product=a+b%26c");
}

TEST(ThemeVersions, Order) {
  using std::strong_ordering;
  // Some rows turn on pieces that read as 0. "V1.5" is 0, 5 and so below 0, 9; "1.2.3beta" is 1,
  // 2, 0. 18446744073709551616 is one more than 64 bits hold and counts as 0, while the number
  // just below it still fits and is greater than 1.
  const struct {
    const char* a;
    const char* b;
    strong_ordering want;
  } cases[] = {
      {"1.10.0", "1.9.9", strong_ordering::greater},
      {"2", "2.0.0", strong_ordering::equal},
      {"V1.5", "0.9", strong_ordering::less},
      {"1.2.3-beta.1", "1.2.3", strong_ordering::equal},
      {"1.2.3beta", "1.2.0", strong_ordering::equal},
      {"v1.2", "1.2.0", strong_ordering::equal},
      {"vv1.2", "1.2.0", strong_ordering::equal},
      {"1.2.3-hotfix", "1.2.3", strong_ordering::equal},
      {"18446744073709551616.1", "0.1", strong_ordering::equal},
      {"18446744073709551615", "1", strong_ordering::greater},
      {"1..2", "1.0.2", strong_ordering::equal},
      {"0.0.1", "0.0.0", strong_ordering::greater},
      {"1.2.3.4", "1.2.3.5", strong_ordering::equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
  EXPECT_EQ(form_encode("plain-name_1.0"), "plain-name_1.0");
  // "!" is byte 21 and "/" is byte 2F in hexadecimal, and "é" takes two bytes in UTF-8, hence two
  // escapes.
  EXPECT_EQ(form_encode("a b!/é"), "a+b%21%2F%C3%A9");
}

}  // namespace
}  // namespace wexa
