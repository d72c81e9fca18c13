/*
 * Runs photo searches against a local HTTP server that stands in for all three services. The
 * fixture gives each service's path an empty result list; a test replaces routes where it needs
 * other replies, then looks at the request the server recorded or at the records returned.
 * Together the cases follow a search from the refusals made before any request, through the exact
 * address and header, to the mapping of fields and the wording of failures.
 */
#include "media/stock.h"

#include <gtest/gtest.h>

#include "platform/http.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using testing::HttpServer;
using Reply = HttpServer::Reply;

class StockSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lets requests reach the local server; TearDown turns it off again so the setting does not
    // carry over into other tests.
    set_http_allow_loopback(true);
    server.route("GET", "/v1/search", Reply{200, R"({"photos":[]})", "application/json"});
    server.route("GET", "/search/photos", Reply{200, R"({"results":[]})", "application/json"});
    server.route("GET", "/api/", Reply{200, R"({"hits":[]})", "application/json"});
  }
  void TearDown() override { set_http_allow_loopback(false); }

  // Points all services at the test server and uses the default timeout.
  Result search(StockQuery q) { return search_stock_images(q, stock_endpoints_for(server.url("/"))); }
  // The request line the service saw last: path and query.
  std::string last_target() const { return server.requests().empty() ? "" : server.requests().back().target; }
  // Needs at least one recorded request, because `back()` on an empty list is undefined.
  std::string last_auth() const { return server.requests().back().header("Authorization"); }

  HttpServer server;
};

TEST_F(StockSearch, ABlankQueryAsksNoOne) {
  // The provider is unknown, yet the result is [] and not an error, as the blank query is noticed
  // first. U+3000, the ideographic space, shows that trimming goes beyond ASCII.
  EXPECT_EQ(json(search({"nobody", " \t\u3000", 0, "", "", ""}).value()), json::array());
  EXPECT_EQ(json(search({"pexels", "", 0, "", "", ""}).value()), json::array());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(StockSearch, BuildsEachServicesQuery) {
  // The whole target is compared, so the order of the parameters counts too. In the first case the
  // outer spaces of query and key are trimmed, inner spaces become %20 and "&" becomes %26. The
  // "é" is two UTF-8 bytes, hence %C3%A9. "Landscape" with a capital matches no orientation and
  // adds no parameter. The proxy path without a final slash gets one, and the path that has one
  // does not get a second.
  const struct {
    StockQuery q;
    const char* target;
    const char* auth;
  } cases[] = {
      {{"pexels", " red fox & hen ", 0, "landscape", " k1 ", ""},
       "/v1/search?query=red%20fox%20%26%20hen&page=1&per_page=24&orientation=landscape", "k1"},
      {{"pexels", "café", 3, "square", "k1", ""}, "/v1/search?query=caf%C3%A9&page=3&per_page=24&orientation=square", "k1"},
      {{"pexels", "x", 1, "Landscape", "k1", ""}, "/v1/search?query=x&page=1&per_page=24", "k1"},
      {{"unsplash", "x", 0, "square", "k2", ""}, "/search/photos?query=x&page=1&per_page=24&orientation=squarish",
       "Client-ID k2"},
      {{"unsplash", "x", 2, "portrait", "", server.url("/proxy/path")},
       "/proxy/path/search/photos?query=x&page=2&per_page=24&orientation=portrait", ""},
      {{"unsplash", "x", 2, "any", "k2", server.url("/proxy/")}, "/proxy/search/photos?query=x&page=2&per_page=24",
       "Client-ID k2"},
      {{"pixabay", "red fox", 0, "landscape", "a b", ""},
       "/api/?key=a%20b&q=red%20fox&page=1&per_page=24&image_type=photo&orientation=horizontal", ""},
      {{"pixabay", "x", 5, "portrait", "k3", ""}, "/api/?key=k3&q=x&page=5&per_page=24&image_type=photo&orientation=vertical",
       ""},
      {{"pixabay", "x", 5, "square", "k3", ""}, "/api/?key=k3&q=x&page=5&per_page=24&image_type=photo", ""},
  };
  // The "{}" replies hold no result list, which still counts as a successful, empty search.
  server.route("GET", "/proxy/path/search/photos", Reply{200, "{}", "application/json"});
  server.route("GET", "/proxy/search/photos", Reply{200, "{}", "application/json"});
  for (const auto& c : cases) {
    auto r = search(c.q);
    ASSERT_TRUE(r.has_value()) << c.target << ": " << r.error();
    EXPECT_EQ(last_target(), c.target);
    // Empty for Pixabay, whose key travels in the query, and for the proxy case without a key.
    EXPECT_EQ(last_auth(), c.auth) << c.target;
  }
}

TEST_F(StockSearch, RefusesBeforeAskingWithoutWhatTheServiceNeeds) {
  // A key of two spaces is trimmed to nothing and counts as missing. The ftp proxy is refused
  // although a key is given, and provider names are compared with their case.
  const struct {
    StockQuery q;
    const char* want;
  } cases[] = {
      {{"pexels", "x", 0, "", "  ", ""}, "Pexels needs an API key. Add one in Settings."},
      {{"unsplash", "x", 0, "", "", ""},
       "Unsplash needs an access key. Add one in Settings, or use Pexels or Pixabay with their own keys."},
      {{"unsplash", "x", 0, "", "key", "ftp://proxy.example/"}, "The Unsplash proxy in Settings is not an http(s) URL."},
      {{"pixabay", "x", 0, "", "", ""}, "Pixabay needs an API key. Add one in Settings."},
      {{"Pexels", "x", 0, "", "k", ""}, "unknown image provider: Pexels"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.q).error(), c.want) << c.q.provider;
  // None of the refusals may have reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(StockSearch, ReadsEachServicesFields) {
  // Only the first of three entries survives: the second has no large image and the third is not
  // an object. The numeric id becomes text, and the height 12.5 becomes 0 because it is not whole.
  server.route("GET", "/v1/search", Reply{200, R"({"photos":[
      {"id":12,"src":{"medium":"m","large":"l"},"url":"p","photographer":"A","photographer_url":"au","alt":"d",
       "width":640,"height":12.5},
      {"id":"s","src":{"medium":"m"}},
      "not an object"]})", "application/json"});
  // Converted to plain json on this side, so the order of the fields plays no part in the
  // comparison.
  EXPECT_EQ(json(search({"pexels", "x", 0, "", "k", ""}).value()),
            json::parse(R"([{"id":"12","thumbUrl":"m","fullUrl":"l","pageUrl":"p","author":"A","authorUrl":"au",
                             "description":"d","width":640,"height":0}])"));

  // The null alt_description gives way to the description. The width is negative and the height is
  // one above the largest 32-bit value, so both become 0.
  server.route("GET", "/search/photos", Reply{200, R"({"results":[
      {"id":"u1","urls":{"small":"s","regular":"r"},"links":{"html":"h"},"user":{"name":"N","links":{"html":"nh"}},
       "alt_description":null,"description":"desc","width":-3,"height":4294967296}]})", "application/json"});
  EXPECT_EQ(json(search({"unsplash", "x", 0, "", "k", ""}).value()),
            json::parse(R"([{"id":"u1","thumbUrl":"s","fullUrl":"r","pageUrl":"h","author":"N","authorUrl":"nh",
                             "description":"desc","width":0,"height":0}])"));

  // The first hit has no large image, so its web-format address fills both fields. The second has
  // an empty large address and no web-format one, so it is dropped.
  server.route("GET", "/api/", Reply{200, R"({"hits":[
      {"id":7,"webformatURL":"w","pageURL":"p","user":"U","tags":"a, b","imageWidth":10,"imageHeight":20},
      {"id":8,"largeImageURL":"","pageURL":"p"}]})", "application/json"});
  EXPECT_EQ(json(search({"pixabay", "x", 0, "", "k", ""}).value()),
            json::parse(R"([{"id":"7","thumbUrl":"w","fullUrl":"w","pageUrl":"p","author":"U","authorUrl":"",
                             "description":"a, b","width":10,"height":20}])"));
}

TEST_F(StockSearch, RepliesWithoutTheListAreEmpty) {
  // The bodies are valid JSON in the wrong shape: an array at the top, an object in place of the
  // list, another key, and null.
  for (const char* body : {"[1,2]", R"({"photos":{}})", R"({"other":[]})", "null"}) {
    server.route("GET", "/v1/search", Reply{200, body, "application/json"});
    EXPECT_EQ(json(search({"pexels", "x", 0, "", "k", ""}).value()), json::array()) << body;
  }
  // A body that is not JSON is an error even with status 200, unlike the shapes above.
  server.route("GET", "/v1/search", Reply{200, "<html>", "text/html"});
  EXPECT_EQ(search({"pexels", "x", 0, "", "k", ""}).error(), "error decoding response body");
}

TEST_F(StockSearch, FailuresNeverCarryTheRequestAddress) {
  server.route("GET", "/v1/search", Reply{429, "slow down", "text/plain"});
  // The server's own text, "slow down", does not appear in the message.
  EXPECT_EQ(search({"pexels", "x", 0, "", "k", ""}).error(), "Pexels search failed: HTTP 429 Too Many Requests");
  server.route("GET", "/search/photos", Reply{401, "", "text/plain"});
  EXPECT_EQ(search({"unsplash", "x", 0, "", "k", ""}).error(), "Unsplash search failed: HTTP 401 Unauthorized");

  // The held route leaves the request waiting, so the 300 ms limit below ends it.
  server.hold("GET", "/api/");
  // Called directly because the fixture's helper cannot pass a timeout. Pixabay is the telling
  // case, as its key is part of the address.
  auto held = search_stock_images({"pixabay", "x", 0, "", "secret-key", ""}, stock_endpoints_for(server.url("/")),
                                  std::chrono::milliseconds(300));
  // Ends the test if the search succeeded, since `error()` may only be read on a failure.
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error().find("secret-key"), std::string::npos) << held.error();
  // The wording names the host alone, without path or query.
  EXPECT_EQ(held.error(), "request to 127.0.0.1 timed out");
}

}  // namespace
}  // namespace wexa
