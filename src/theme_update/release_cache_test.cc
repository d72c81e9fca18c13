/*
 * Runs the release cache against a temporary data folder and a local HTTP server that stands in
 * for both GitHub and the release server. The number of requests the server has seen tells a cache
 * hit from a download, so the order of the steps inside a test matters. Archives are planted or
 * written by hand, because loading a base leaves none behind.
 */
#include "theme_update/release_cache.h"

#include <gtest/gtest.h>

#include "platform/http.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace wexa {
namespace {

using testing::HttpServer;
using Reply = HttpServer::Reply;

class ReleaseCache : public ::testing::Test {
 protected:
  // The test server listens on loopback, which the HTTP client has to be told to allow; TearDown
  // takes that back for the tests that follow.
  void SetUp() override { set_http_allow_loopback(true); }
  void TearDown() override { set_http_allow_loopback(false); }
  DetectedTheme theme(bool github = false) const {
    DetectedTheme t;
    t.id = "tolvo";
    t.name = "Tolvo";
    t.version = "1.4.0";
    if (github) {
      t.source.repo = "owner/tolvo";
    } else {
      t.source.kind = ThemeSource::Kind::ReleaseServer;
      // Not contacted: built_in together with the /rs base from endpoints() makes
      // release_server_base return that base before it looks at the host.
      t.source.host = "unused.invalid";
      t.source.product = "tolvo";
      t.source.built_in = true;
    }
    return t;
  }
  ThemeEndpoints endpoints() const { return theme_endpoints_for(server.url("/api"), server.url("/rs")); }
  std::optional<ReleaseFiles> load(const DetectedTheme& t) { return load_base_release(data.path(), t, kept, endpoints()); }

  testing::TempDir data;
  HttpServer server;
  std::vector<std::string> kept{"src/content"};
};

TEST_F(ReleaseCache, PathsOnlyForSafeNames) {
  DetectedTheme t = theme();
  EXPECT_EQ(release_cache_path(data.path(), t, "1.4.0"), data.path() / "theme-releases" / "tolvo-1.4.0.zip");
  // The version text goes into the file name as given, so "v1.4.0" and "1.4.0" are two different
  // archives.
  EXPECT_NE(release_cache_path(data.path(), t, "v1.4.0"), release_cache_path(data.path(), t, "1.4.0"));
  for (const char* bad : {"", "1 4", "a/b", "é", ".."}) {
    if (std::string_view(bad) != "..") EXPECT_FALSE(release_cache_path(data.path(), t, bad)) << bad;
  }
  t.id = "to/lvo";
  EXPECT_FALSE(release_cache_path(data.path(), t, "1.4.0"));
  EXPECT_FALSE(release_cache_path(std::nullopt, theme(), "1.4.0"));
  EXPECT_FALSE(std::filesystem::exists(data / "theme-releases"));
}

TEST_F(ReleaseCache, ReleaseServerBaseFromCacheOrDownload) {
  const std::string zip = testing::make_zip({{"r/package.json", "{}"}, {"r/src/content/a.md", "mine"}});
  // Answers with the archive for 1.4.0 and with an empty body marked as version 9 for anything
  // else.
  server.route("GET", "/rs/download", [&](const HttpServer::Request& r) {
    if (r.target.find("version=1.4.0") == std::string::npos) return Reply{200, "", "application/zip", {{"x-version", "9"}}};
    return Reply{200, zip, "application/zip", {{"x-version", "1.4.0"}}};
  });

  auto downloaded = load(theme());
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded->size(), 1u);  // the kept content is not part of the base
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(data / "theme-releases"));  // a base is not cached

  write_release_cache(data.path(), theme(), "1.4.0", zip);
  EXPECT_EQ(testing::read_file(data / "theme-releases/tolvo-1.4.0.zip"), zip);
  EXPECT_TRUE(load(theme()));
  // Still one request, so this load was served by the archive written just above.
  EXPECT_EQ(server.requests().size(), 1u);

  DetectedTheme other = theme();
  other.version = "2.0.0";  // the server only offers 9
  EXPECT_FALSE(load(other));
  EXPECT_EQ(server.requests().size(), 2u);

  // The broken archive sits where 3.0.0 is looked up. The load fails and the count stays at 2, so
  // no download replaces it.
  data.write("theme-releases/tolvo-3.0.0.zip", "not a zip");
  other.version = "3.0.0";
  EXPECT_FALSE(load(other));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(ReleaseCache, GitHubThemesNeverTouchTheCache) {
  const std::string zip = testing::make_zip({{"r/package.json", "{}"}});
  server.route("GET", "/api/repos/owner/tolvo/zipball/1.4.0", Reply{200, zip, "application/zip"});
  // A broken archive at the path a cache lookup would use: the load can succeed only by fetching
  // the tag.
  data.write("theme-releases/tolvo-1.4.0.zip", "not a zip");
  EXPECT_TRUE(load(theme(true)));
  // Clears the planted folder, so that the last check speaks for write_release_cache alone.
  std::filesystem::remove_all(data / "theme-releases");
  write_release_cache(data.path(), theme(true), "1.4.0", zip);
  EXPECT_FALSE(std::filesystem::exists(data / "theme-releases"));
}

TEST_F(ReleaseCache, TheWriteReplacesWholeAndMakesItsFolder) {
  // Neither "deeper" nor "still" exists yet, so the first write has to make several folder levels.
  write_release_cache(data / "deeper/still", theme(), "1.4.0", "first");
  write_release_cache(data / "deeper/still", theme(), "1.4.0", "second");
  EXPECT_EQ(testing::read_file(data / "deeper/still/theme-releases/tolvo-1.4.0.zip"), "second");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(data / "deeper/still/theme-releases")) (void)e, ++files;
  EXPECT_EQ(files, 1);  // no temporary file is left beside it
}

}  // namespace
}  // namespace wexa
