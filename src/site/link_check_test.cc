/*
 * Runs check_links against a local HTTP server with scripted routes and compares both the rows and
 * the requests the server recorded. The rows show what a caller gets; the recorded requests show
 * which methods were used, that duplicates were dropped, and that refused addresses were never
 * contacted. Tests that need the local server to answer hold an AllowLoopback for their whole
 * body, while the last test leaves it out on purpose.
 */
#include "site/link_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using wexa::testing::HttpServer;
using namespace std::chrono_literals;

// Loopback is this computer, which the client refuses unless a test lets it through.
struct AllowLoopback {
  // The switch outlives the test, so the destructor must turn it off again or the refusal test
  // below could reach its server.
  AllowLoopback() { set_http_allow_loopback(true); }
  ~AllowLoopback() { set_http_allow_loopback(false); }
};

HttpServer::Reply redirect_to(std::string location) {
  HttpServer::Reply r;
  r.status = 302;
  r.headers = {{"Location", std::move(location)}};
  return r;
}

TEST(LinkCheck, AnswersEachLinkWithItsStatusOrWhyNoneCame) {
  AllowLoopback allow;
  HttpServer server;
  server.route("HEAD", "/no-head", HttpServer::Reply{405});
  server.route("GET", "/no-head", HttpServer::Reply{200});
  server.route("HEAD", "/gone", HttpServer::Reply{404});
  // The held GET never answers, so the 404 from HEAD has to survive the fallback.
  server.hold("GET", "/gone");
  server.route("GET", "/loop", redirect_to("/loop"));
  // Together with /r4 this makes a chain of four redirects, /r1 to /r2 to /r3 to /r4 to /end,
  // which must still give the final 200.
  for (int i = 1; i < 4; ++i) server.route("GET", "/r" + std::to_string(i), redirect_to("/r" + std::to_string(i + 1)));
  server.route("GET", "/r4", redirect_to("/end"));
  server.route("GET", "/end", HttpServer::Reply{200, std::string(100000, 'x')});
  // A redirect to something other than a web address is not followed; its own 302 is the answer.
  server.route("GET", "/mail", redirect_to("mailto:a@example.com"));
  server.hold("HEAD", "/hang");

  const std::string padded = "  " + server.url("/end") + " ";
  auto got = check_links({server.url("/no-head"), server.url("/gone"), server.url("/loop"), server.url("/r1"),
                          server.url("/mail"), "mailto:a", "/about", "ftp://example.com/x", padded,
                          server.url("/hang"), "http://no-such-host.invalid/"},
                         1500ms);
  // Matched to the links by position, so adding a link above needs a row at the same index here.
  const struct {
    int status;
    const char* error;
  } want[] = {
      {200, ""}, {404, ""}, {0, "could not be reached"}, {200, ""}, {302, ""},
      {0, "not a web address"}, {0, "not a web address"}, {0, "not a web address"}, {200, ""},
      {0, "no answer within 10 seconds"}, {0, "could not connect"},
  };
  // Fatal on purpose: the loop below indexes want by the size of got.
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].status, want[i].status) << got[i].url;
    EXPECT_EQ(got[i].error, want[i].error) << got[i].url;
  }
  // The spaces are tolerated when asking, yet the row keeps the text as given.
  EXPECT_EQ(got[8].url, padded);
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0 (compatible; Wexa link check)");
    // GET may appear just for the two paths whose HEAD answered 400 or above; a link with no
    // status, such as /loop, gets no second request.
    EXPECT_TRUE(r.method == "HEAD" || r.target == "/no-head" || r.target == "/gone") << r.method << " " << r.target;
  }
}

TEST(LinkCheck, AsksOnceForEachDistinctLinkAndAtMostAHundred) {
  AllowLoopback allow;
  HttpServer server;
  server.route("GET", "/ok", HttpServer::Reply{200});
  auto once = check_links({server.url("/ok"), server.url("/ok"), server.url("/ok")});
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].status, 200);
  // A HEAD that answers 200 needs no GET, so three copies cost one request.
  EXPECT_EQ(server.requests().size(), 1u);

  std::vector<std::string> many;
  // These are not web addresses, so the cap is tested without any network traffic.
  for (int i = 0; i < 150; ++i) many.push_back("not-a-link-" + std::to_string(i));
  auto capped = check_links(many);
  ASSERT_EQ(capped.size(), 100u);
  EXPECT_EQ(capped[99].url, "not-a-link-99");
  EXPECT_TRUE(check_links({}).empty());
}

TEST(LinkCheck, NeverAsksThisComputerOrAPrivateNetwork) {
  HttpServer server;
  server.route("GET", "/ok", HttpServer::Reply{200});
  const std::string port = std::to_string(server.port());
  // The port belongs to a running server, so the empty request list at the end shows a refusal and
  // not merely a failed connection.
  auto got = check_links({"http://127.0.0.1:" + port + "/ok", "http://[::1]:" + port + "/ok",
                          "http://localhost:" + port + "/ok"});
  ASSERT_EQ(got.size(), 3u);
  for (const auto& c : got) {
    EXPECT_EQ(c.status, 0) << c.url;
    EXPECT_EQ(c.error, "a local or private address, not checked") << c.url;
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace wexa
