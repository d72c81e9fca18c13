/*
 * Tests reading on zips built in memory and downloading against local HTTP servers. The zip tests
 * compare the surviving paths, some contents and the error sentences; the path tests call the two
 * matching functions directly. The download tests serve GitHub under /api and the release server
 * under /rs, and use the recorded requests to see which URLs were tried. Several bodies there are
 * not zips at all, which works because downloading never opens the archive. Sentences are compared
 * word for word, so a new wording has to be changed here too.
 */
#include "theme_update/release_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "platform/http.h"
#include "tests/support/http_server.h"
#include "tests/support/zip_builder.h"

namespace wexa {
namespace {

using testing::HttpServer;
using testing::ZipEntry;
using testing::make_zip;
using Reply = HttpServer::Reply;

constexpr const char* kUnreachable =
    "Wexa could not reach the theme's update server. Check your connection and try again.";
constexpr const char* kNotAZip = "The download is not a zip Wexa can read.";

ReleaseFiles read_ok(const std::string& zip, std::vector<std::string> kept = {}) {
  auto files = read_release_zip(zip, kept);
  EXPECT_TRUE(files) << files.error();
  // A failed read is recorded above and then becomes an empty map, so the caller's own checks
  // still run.
  return files.value_or(ReleaseFiles{});
}

// The paths come out in the map's byte order, not in that of the archive.
std::vector<std::string> paths(const ReleaseFiles& files) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : files) out.push_back(path);
  return out;
}

TEST(ReleaseZip, TopFolderAndNames) {
  EXPECT_EQ(paths(read_ok(make_zip({{"repo-abc/", "", true}, {"repo-abc/package.json", "{}"}, {"repo-abc/src/a.md", "a"}}))),
            (std::vector<std::string>{"package.json", "src/a.md"}));
  // package.json at the root means there is no shared folder, so "src/" stays.
  EXPECT_EQ(paths(read_ok(make_zip({{"package.json", "{}"}, {"src/a.md", "a"}}))),
            (std::vector<std::string>{"package.json", "src/a.md"}));
  // A folder that every file shares is taken for the wrapper whatever its name, so "src/" goes.
  EXPECT_EQ(paths(read_ok(make_zip({{"src/a.md", "a"}, {"src/b/c.md", "c"}}))),
            (std::vector<std::string>{"a.md", "b/c.md"}));
  // All eight entries lie under "theme" once backslashes are turned, including those that are then
  // dropped. Two remain, and the bad names, the link and the folder do not fail the read.
  EXPECT_EQ(paths(read_ok(make_zip({{"theme/ok.txt", "1"},
                                    {"theme/../evil.txt", "2"},
                                    {"theme/a//b.txt", "3"},
                                    {"theme/c:d.txt", "4"},
                                    {"theme\\docs\\a.md", "5"},
                                    {"theme/node_modules/x.js", "6"},
                                    {"theme/link", "/etc/passwd", false, S_IFLNK | 0777},
                                    {"theme/sub/", "", true}}))),
            (std::vector<std::string>{"docs/a.md", "ok.txt"}));
}

TEST(ReleaseZip, KeptDuplicateAndEmpty) {
  // The patterns differ in case from the paths they cover, and "src/contents.md" only looks like a
  // child of "src/content". The two dup.txt names become one path, where the later entry wins.
  auto files = read_ok(make_zip({{"t/src/content/blog/post.md", "p"},
                                 {"t/.env.production", "secret"},
                                 {"t/src/contents.md", "c"},
                                 {"t/dup.txt", "first"},
                                 {"t\\dup.txt", "second"}}),
                       {"SRC/Content/**", ".env*"});
  EXPECT_EQ(paths(files), (std::vector<std::string>{"dup.txt", "src/contents.md"}));
  EXPECT_EQ(files["dup.txt"], "second");
  // libzip writes no bytes at all for an empty archive; others write the end record alone.
  EXPECT_TRUE(read_ok(std::string("PK\x05\x06", 4) + std::string(18, '\0')).empty());
}

TEST(ReleaseZip, EntryCountLimit) {
  std::vector<ZipEntry> entries;
  entries.push_back({"t/a.txt", "a"});
  // One file and 49999 folders make exactly 50000 entries, the most that is accepted; the folder
  // added below is one too many.
  for (int i = 1; i < 50000; ++i) entries.push_back({"t/d" + std::to_string(i) + "/", "", true});
  EXPECT_EQ(read_ok(make_zip(entries)).size(), 1u);
  entries.push_back({"t/last/", "", true});
  auto refused = read_release_zip(make_zip(entries), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The release holds more files than a theme would.");
}

TEST(ReleaseZip, DeclaredSizeLimitCountsOnlyAcceptedFiles) {
  std::string zip;
  {
    // With a.txt the total is exactly the limit, and b.txt takes it one byte over. The block frees
    // this string, nearly 400 MiB, before the zip is unpacked into another copy.
    std::string zeros(kMaxReleaseBytes - 1, '\0');
    zip = make_zip({{"t/big.bin", zeros}, {"t/a.txt", "1"}, {"t/b.txt", "2"}, {"t/node_modules/n.txt", "3"}});
  }
  {
    // Keeping b.txt leaves the total at the limit, which is still accepted. The file in
    // node_modules counts in neither read.
    auto files = read_release_zip(zip, std::vector<std::string>{"b.txt"});
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->at("big.bin").size(), kMaxReleaseBytes - 1);
  }
  auto refused = read_release_zip(zip, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The release is larger than a theme would be.");
}

// Offsets of the size and CRC fields in the local and central headers of a zip's first entry.
void patch32(std::string& zip, std::size_t at, std::uint32_t value) {
  // Zip headers store numbers lowest byte first, so 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(ReleaseZip, DamageIsNotAZip) {
  // Stored without compression, the 24 bytes of text stay as they are while the tests change only
  // header fields.
  const std::string good = make_zip({{"t/a.txt", "hello world, hello world"}}, /*store=*/true);
  // The unpatched zip has to read well, or the refusals below would prove nothing about the
  // patches.
  ASSERT_TRUE(read_release_zip(good, {}));
  const std::size_t local = good.find("PK\x03\x04");
  const std::size_t central = good.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);

  std::string bad_crc = good;
  // Both headers get the same value, so the refusal comes from the data not matching it and not
  // from the headers disagreeing. The CRC lies 14 bytes into the local header and 16 into the
  // central one; the size lies at 22 and 24.
  patch32(bad_crc, local + 14, 0x12345678);
  patch32(bad_crc, central + 16, 0x12345678);
  std::string longer = good;  // the data runs past the declared size
  patch32(longer, local + 22, 5);
  patch32(longer, central + 24, 5);

  const std::pair<const char*, std::string> cases[] = {
      {"bad crc", bad_crc}, {"longer than declared", longer}, {"text", "not a zip at all"}};
  for (const auto& [what, bytes] : cases) {
    auto r = read_release_zip(bytes, {});
    ASSERT_FALSE(r) << what;
    EXPECT_EQ(r.error(), kNotAZip);
  }
}

TEST(ReleasePaths, SkippedAndKept) {
  for (const char* p : {"node_modules/x", ".git/config", ".astro/t", "dist/index.html", ".claude/a", "_worktrees/b",
                        ".netlify/c", ".vercel/d", "src/.obsidian/app.json", "a/.wexa/b"})
    EXPECT_TRUE(is_skipped_path(p)) << p;
  // Near misses: a listed name below the top, one in other case, and one that is only a prefix.
  // Case matters here, unlike for kept paths.
  for (const char* p : {"docs/dist/a.txt", "Node_Modules/x", "src/a.md", "distx"}) EXPECT_FALSE(is_skipped_path(p)) << p;

  // The last two patterns reduce to nothing and must not cover any path.
  const std::vector<std::string> patterns{" src/content/ ", ".env*", "public/favicon*", "", "/**"};
  for (const char* p : {"src/content", "src/content/a/b.md", "SRC/Content/x", ".env", ".env.local",
                        "public/favicon-dark.png"})
    EXPECT_TRUE(matches_kept_path(p, patterns)) << p;
  // Each path misses for its own reason: a longer name, another folder twice, and the parent of a
  // kept folder.
  for (const char* p : {"src/contents.md", "config/.env", "public/img/favicon.png", "src"})
    EXPECT_FALSE(matches_kept_path(p, patterns)) << p;
}

class ReleaseDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { set_http_allow_loopback(true); }
  // Both settings belong to the HTTP client and not to the fixture, so they are put back after
  // each test, whether or not it set the CA file.
  void TearDown() override {
    set_http_allow_loopback(false);
    set_http_ca_file(std::nullopt);
  }
  // The kind of source is left at its default, which is treated as GitHub.
  DetectedTheme github() const {
    DetectedTheme t;
    t.id = "lurio";
    t.name = "Astro Lurio";
    t.source.repo = "owner/astro-lurio";
    return t;
  }
  DetectedTheme server_theme() const {
    DetectedTheme t;
    t.id = "fenwa";
    t.name = "Fenwa";
    t.source.kind = ThemeSource::Kind::ReleaseServer;
    // A name under .invalid never resolves, so these tests pass only when the endpoints' address
    // is used in place of the host.
    t.source.host = "ignored.invalid";
    t.source.product = "fenwa";
    t.source.built_in = true;
    return t;
  }
  // The slash at the end of "/rs/" must not be doubled: the expected targets start with
  // "/rs/download".
  ThemeEndpoints endpoints() const { return theme_endpoints_for(server.url("/api"), server.url("/rs/")); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  HttpServer server;
};

TEST_F(ReleaseDownloadTest, GitHubTagsFallBackToTheVTag) {
  const std::string zip = make_zip({{"r/package.json", "{}"}});
  server.route("GET", "/api/repos/owner/astro-lurio/zipball/1.4.0", Reply{404, ""});
  // The second tag answers with a redirect, which the client has to follow to get the bytes.
  server.route("GET", "/api/repos/owner/astro-lurio/zipball/v1.4.0",
               Reply{302, "", "text/plain", {{"Location", server.url("/codeload/owner/astro-lurio/zip/v1.4.0")}}});
  server.route("GET", "/codeload/owner/astro-lurio/zip/v1.4.0", Reply{200, zip, "application/zip"});
  auto got = download_release(github(), "1.4.0", endpoints());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->version, "1.4.0");
  EXPECT_EQ(got->bytes, zip);
  EXPECT_EQ(server.requests().back().header("User-Agent"), std::string("Wexa/") + WEXA_VERSION);

  // Neither 9.9.9 nor v9.9.9 has a route, so both tries end in a 404 and the loop runs out.
  auto missing = download_release(github(), "9.9.9", endpoints());
  EXPECT_EQ(missing.error(), "Astro Lurio 9.9.9 is not on GitHub.");
  EXPECT_EQ(download_release(github(), std::nullopt, endpoints()).error(), "A GitHub release is downloaded by its tag.");
}

TEST_F(ReleaseDownloadTest, GitHubRateLimitStopsAtOnce) {
  server.route("GET", "/api/repos/owner/astro-lurio/zipball/2.0.0", Reply{429, ""});
  server.route("GET", "/api/repos/owner/astro-lurio/zipball/3.0.0", Reply{500, ""});
  EXPECT_EQ(download_release(github(), "2.0.0", endpoints()).error(),
            "GitHub is limiting requests from this network. Try again in an hour.");
  // A single recorded request shows that the "v" tag was not tried after the 429.
  EXPECT_EQ(targets(), (std::vector<std::string>{"/api/repos/owner/astro-lurio/zipball/2.0.0"}));
  EXPECT_EQ(download_release(github(), "3.0.0", endpoints()).error(), "GitHub answered 500. Try again in a minute.");
}

TEST_F(ReleaseDownloadTest, ReleaseServerVersionHeader) {
  server.route("GET", "/rs/download", [](const HttpServer::Request& r) {
    Reply reply{200, "zip-bytes", "application/zip"};
    // The value has spaces, a "v" and one part fewer than the version asked for, yet counts as
    // equal. The result carries the server's spelling, trimmed.
    if (r.target.find("version=2.0.0") != std::string::npos) reply.headers = {{"x-version", " v2.0 "}};
    if (r.target.find("version=2.0.1") != std::string::npos) reply.headers = {{"x-version", "2.0.2"}};
    if (r.target.find("version=5") != std::string::npos) reply.status = 503;
    return reply;
  });
  auto got = download_release(server_theme(), "2.0.0", endpoints());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->version, "v2.0");
  EXPECT_EQ(targets().back(), "/rs/download?product=fenwa&version=2.0.0");
  EXPECT_EQ(download_release(server_theme(), "2.0.1", endpoints()).error(), "That version is not offered.");
  // This version gets no x-version header, and an empty version does not equal the one asked for.
  EXPECT_EQ(download_release(server_theme(), "3.0.0", endpoints()).error(), "That version is not offered.");
  EXPECT_EQ(download_release(server_theme(), "5", endpoints()).error(),
            "The update server answered 503. Try again in a minute.");
  // Without a version in the request a missing header is no error; the result just has an empty
  // version.
  auto newest = download_release(server_theme(), std::nullopt, endpoints());
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->version, "");
  EXPECT_EQ(targets().back(), "/rs/download?product=fenwa");
}

TEST_F(ReleaseDownloadTest, DowngradeAndOversizedBodiesAreRefused) {
  HttpServer tls(HttpServer::Transport::Https);
  set_http_ca_file(tls.ca_file());
  server.route("GET", "/plain.zip", Reply{200, "zip"});
  // The redirect leads from HTTPS to plain HTTP. The client must stop there, and the plain
  // server's empty request list shows that it did.
  tls.route("GET", "/api/repos/owner/astro-lurio/zipball/1.0.0",
            Reply{302, "", "text/plain", {{"Location", server.url("/plain.zip")}}});
  auto down = download_release(github(), "1.0.0", theme_endpoints_for(tls.url("/api"), std::nullopt));
  EXPECT_EQ(down.error(), kUnreachable);
  EXPECT_TRUE(server.requests().empty());

  Reply huge{200, "", "application/zip"};
  // The body is empty and only its declared length is one byte over the limit, so the refusal must
  // come from the check of the head.
  huge.declared_length = kMaxReleaseBytes + 1;
  server.route("GET", "/rs/download", huge);
  EXPECT_EQ(download_release(server_theme(), std::nullopt, endpoints()).error(),
            "The release is larger than a theme would be.");
}

}  // namespace
}  // namespace wexa
