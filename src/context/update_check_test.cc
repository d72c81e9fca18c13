/*
 * Drives check_for_update against a local HTTP server to show which manifests give an offer and
 * which give an error sentence. The tests that use the server first let the HTTP client reach
 * loopback, then register routes and call with the server's own address. The last test needs no
 * server, as it looks only at how the manifest address is chosen.
 */
#include "context/update_check.h"

#include <gtest/gtest.h>

#include "context/endpoints.h"
#include "platform/address_guard.h"
#include "platform/http.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using testing::HttpServer;

// Undone in the destructor, because a failed ASSERT returns from the test early and later tests
// must not inherit the permission.
struct LoopbackAllowed {
  LoopbackAllowed() { set_http_allow_loopback(true); }
  ~LoopbackAllowed() { set_http_allow_loopback(false); }
};

const std::string kManifest = R"({"version": "1.2.0", "date": "2026-05-30", "notes": "Faster saves."})";

TEST(UpdateCheck, OffersOnlyANewerVersion) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.route("GET", "/latest.json", HttpServer::Reply{200, kManifest, "application/json"});
  struct Row {
    const char* current;
    // Versions compare by number, part by part: 1.10.0 is newer than 1.2.0 although it sorts
    // before it as text. A leading "v" is accepted, and an equal version is no offer.
    bool offered;
  } rows[] = {{"1.1.9", true}, {"1.2.0", false}, {"1.10.0", false}, {"v1.1.99", true}, {"2.0.0", false}};
  for (const Row& row : rows) {
    auto found = check_for_update(server.url("/latest.json"), row.current);
    ASSERT_TRUE(found.has_value()) << row.current << ": " << found.error();
    ASSERT_EQ(found->has_value(), row.offered) << row.current;
    if (row.offered) {
      EXPECT_EQ((*found)->version, "1.2.0");
      EXPECT_EQ((*found)->date, "2026-05-30");
      EXPECT_EQ((*found)->body, "Faster saves.");
    }
  }
  const auto sent = server.requests().front();
  EXPECT_EQ(sent.header("User-Agent"), wexa_user_agent());
}

TEST(UpdateCheck, EveryFailureIsASentence) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.route("GET", "/missing", HttpServer::Reply{404, "no"});
  server.route("GET", "/broken", HttpServer::Reply{500, "oops"});
  server.route("GET", "/garbage", HttpServer::Reply{200, "{\"version\": ", "application/json"});
  server.route("GET", "/list", HttpServer::Reply{200, "[]", "application/json"});
  // A version that is a number rather than text counts as none.
  server.route("GET", "/unnamed", HttpServer::Reply{200, R"({"version": 3, "notes": "x"})", "application/json"});
  // Valid JSON with 2 MiB of notes, twice the cap, so size is the only ground for refusing it.
  std::string big = R"({"version": "9.0.0", "notes": ")" + std::string(2u << 20, 'a') + "\"}";
  server.route("GET", "/big", HttpServer::Reply{200, big, "application/json"});
  // Allowing loopback does not open private ranges: the redirect's target is checked too.
  server.route("GET", "/private", HttpServer::Reply{302, "", "text/plain", {{"Location", "http://10.1.2.3/latest.json"}}});
  struct Row {
    const char* path;
    std::string sentence;
  } rows[] = {
      {"/missing", "the release server answered 404 Not Found"},
      {"/broken", "the release server answered 500 Internal Server Error"},
      {"/garbage", "the release manifest is not valid JSON"},
      {"/list", "the release manifest is not a JSON object"},
      {"/unnamed", "the release manifest names no version"},
      {"/big", "the release manifest is larger than 1 MiB"},
      {"/private", std::string(kAddressRefused)},
  };
  for (const Row& row : rows) {
    auto found = check_for_update(server.url(row.path), "1.1.9");
    ASSERT_FALSE(found.has_value()) << row.path;
    EXPECT_EQ(found.error(), row.sentence) << row.path;
  }
}

TEST(UpdateCheck, TheManifestAddressIsABuildSettingThatAWebAddressOverrides) {
  const std::string built_in = update_endpoints_for(std::nullopt).manifest;
  EXPECT_TRUE(built_in.starts_with("https://")) << built_in;
  // The .invalid top-level domain is reserved and never resolves.
  EXPECT_TRUE(built_in.find(".invalid/") != std::string::npos) << built_in;
  EXPECT_EQ(update_endpoints_for("http://127.0.0.1:9/latest.json").manifest, "http://127.0.0.1:9/latest.json");
  EXPECT_EQ(update_endpoints_for("file:///etc/passwd").manifest, built_in);
}

}  // namespace
}  // namespace wexa
