/*
 * Runs http_get against small servers inside the test process and checks both what the client
 * answers and what the servers saw. Tests that need the fake servers switch loopback on, and where
 * needed add a CA file, through guard objects that put the global setting back when the test ends,
 * also after a failed ASSERT. A second server often stands as a witness: its empty request list
 * shows that a refused hop or a proxy was never asked. Several tests send one request twice with a
 * single field changed, so that field alone explains the different result.
 */
#include "platform/http.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/address_guard.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using namespace std::chrono_literals;
using testing::HttpServer;

// The fake servers listen on loopback, which the client refuses unless a test lets it.
struct LoopbackAllowed {
  // The destructor sets false rather than the earlier value, so two of these must not be nested:
  // the end of the inner one would switch loopback off for the outer one too.
  LoopbackAllowed() { set_http_allow_loopback(true); }
  ~LoopbackAllowed() { set_http_allow_loopback(false); }
};

// Must stay in scope for each request that should trust the file. Dropping it at the end keeps
// later tests on the system's certificates alone.
struct CaFile {
  explicit CaFile(const std::string& file) { set_http_ca_file(file); }
  ~CaFile() { set_http_ca_file(std::nullopt); }
};

// Only the time-out tests are about time. Elsewhere the limit must outlast a loaded machine:
// libcurl reads the whole system CA bundle for each TLS request, which takes seconds when
// two cores run the suites side by side.
constexpr std::chrono::milliseconds kAnswerLimit = 60s;

// Sets the address and limit only. The other fields keep their defaults: a GET,
// RedirectMode::Default and a 16 MiB cap.
HttpRequest get(std::string url, std::chrono::milliseconds timeout = kAnswerLimit) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeout = timeout;
  return r;
}

TEST(HttpClient, ReasonPhrases) {
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  EXPECT_EQ(http_status_text(302), "302 Found");
  EXPECT_EQ(http_status_text(429), "429 Too Many Requests");
  EXPECT_EQ(http_status_text(599), "599 <unknown status code>");
}

TEST(HttpClient, RefusesLoopbackBeforeAnyRequest) {
  HttpServer server;
  server.route("GET", "/x.png", HttpServer::Reply{200, "png"});
  for (std::string url : {server.url("/x.png"), "http://localhost:" + std::to_string(server.port()) + "/x.png",
                          "http://[::ffff:127.0.0.1]:" + std::to_string(server.port()) + "/x.png"}) {
    auto r = http_get(get(url));
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), kAddressRefused) << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, DevServerModeAsksOnlyThisComputerOnceAndAnswersTheRedirect) {
  HttpServer server;
  // The target /post/ has a route as well, so a client that followed the redirect would get a 200
  // and fail the status check below.
  server.route("GET", "/post", HttpServer::Reply{.status = 301, .headers = {{"Location", "/post/"}}});
  server.route("GET", "/post/", HttpServer::Reply{200, "page"});
  // Loopback without the test switch, and no proxy in between.
  HttpServer proxy;
  ::setenv("http_proxy", proxy.url("/").c_str(), 1);
  for (std::string url : {server.url("/post"), "http://localhost:" + std::to_string(server.port()) + "/post"}) {
    auto r = http_get(HttpRequest{.url = url, .timeout = kAnswerLimit, .dev_server = true});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->head.status, 301);
    EXPECT_EQ(r->head.header("location"), "/post/");
  }
  ::unsetenv("http_proxy");
  // Two addresses with one request each make 2; following the redirects would make 4.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(proxy.requests().empty());
  // One private and one public address: in this mode anything but loopback is refused, also what
  // an ordinary request may reach.
  for (const char* url : {"http://10.1.2.3/", "http://93.184.215.14/"}) {
    auto r = http_get(HttpRequest{.url = url, .timeout = kAnswerLimit, .dev_server = true});
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), kAddressRefused) << url;
  }
}

TEST(HttpClient, AProxyDoesNotCarryRequestsToPrivateAddresses) {
  LoopbackAllowed loopback;
  HttpServer proxy;
  ::setenv("http_proxy", proxy.url("/").c_str(), 1);
  // The proxy itself listens on loopback, which is allowed here, so the refusal has to come from
  // the target's address and not from the proxy's.
  auto r = http_get(get("http://10.1.2.3/x.png"));
  ::unsetenv("http_proxy");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kAddressRefused);
  EXPECT_TRUE(proxy.requests().empty());
}

TEST(HttpClient, ASilentServerTimesOutOnceForTheWholeChain) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.hold("GET", "/silent");
  // The first hop answers at once and only the second hangs, so the limit has to run on across the
  // redirect. The query is there to show that the error text leaves it out.
  server.route("GET", "/hop", HttpServer::Reply{302, "", "text/plain", {{"Location", "/silent"}}});
  auto r = http_get(get(server.url("/hop?key=secret"), 300ms));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "request to 127.0.0.1 timed out");
}

TEST(HttpClient, ErrorsNameTheHostButNeverThePathOrQuery) {
  LoopbackAllowed loopback;
  int closed_port;
  {
    // The inner scope ends the server before the request is sent, which leaves a port number that
    // nobody listens on any more.
    HttpServer gone;
    closed_port = gone.port();
  }
  auto r = http_get(get("http://127.0.0.1:" + std::to_string(closed_port) + "/private/path?key=secret"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "could not connect to 127.0.0.1");
}

TEST(HttpClient, FollowsFourRedirectsAndRefusesTheFifth) {
  LoopbackAllowed loopback;
  HttpServer server;
  // /r1 to /r5 each point to the next number, odd ones with 302 and even ones with 307, so both
  // kinds must be followed.
  for (int i = 1; i <= 5; ++i)
    server.route("GET", "/r" + std::to_string(i),
                 HttpServer::Reply{i % 2 ? 302 : 307, "", "text/plain", {{"Location", "/r" + std::to_string(i + 1)}}});
  server.route("GET", "/r6", HttpServer::Reply{200, "end"});
  // Relative, absolute and host-relative Location values all resolve against the hop.
  server.route("GET", "/start", HttpServer::Reply{301, "", "text/plain", {{"Location", server.url("/r3")}}});

  auto four = http_get(get(server.url("/start")));  // start, r3, r4, r5, r6: four redirects
  ASSERT_TRUE(four.has_value()) << four.error();
  EXPECT_EQ(four->body, "end");
  // head.url is the address that answered last, not the one the request started with.
  EXPECT_EQ(four->head.url, server.url("/r6"));

  // r1 to r6 are six addresses, one more than a chain may have, so the 200 waiting at /r6 is never
  // the answer.
  auto five = http_get(get(server.url("/r1")));
  ASSERT_FALSE(five.has_value());
  EXPECT_EQ(five.error(), "too many redirects");
}

TEST(HttpClient, ARedirectToAnotherSchemeIsTheAnswer) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.route("GET", "/ftp", HttpServer::Reply{302, "moved", "text/plain", {{"Location", "ftp://example.com/x"}}});
  auto r = http_get(get(server.url("/ftp")));
  // A target the client does not follow is no error: the caller gets the 302 itself and can read
  // its Location.
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->head.status, 302);
  EXPECT_EQ(r->head.header("location"), "ftp://example.com/x");
}

TEST(HttpClient, AuthorizationStaysOnItsHost) {
  LoopbackAllowed loopback;
  HttpServer a, b;
  const std::string b_by_name = "http://localhost:" + std::to_string(b.port());
  a.route("GET", "/same", HttpServer::Reply{302, "", "text/plain", {{"Location", "/final"}}});
  a.route("GET", "/final", HttpServer::Reply{302, "", "text/plain", {{"Location", b_by_name + "/other"}}});
  b.route("GET", "/other", HttpServer::Reply{302, "", "text/plain", {{"Location", a.url("/back")}}});
  a.route("GET", "/back", HttpServer::Reply{200, "ok"});

  auto request = get(a.url("/same"));
  request.headers = {{"Authorization", "Client-ID k"}};
  auto r = http_get(request);
  ASSERT_TRUE(r.has_value()) << r.error();
  auto seen_a = a.requests();
  // Server a is asked for /same, /final and /back, in that order, which gives the indexes below
  // their meaning.
  ASSERT_EQ(seen_a.size(), 3u);
  EXPECT_EQ(seen_a[0].header("Authorization"), "Client-ID k");
  EXPECT_EQ(seen_a[1].header("Authorization"), "Client-ID k");
  // Once the chain has left the first host, the credentials stay behind, also on the way back.
  EXPECT_EQ(seen_a[2].header("Authorization"), "");
  ASSERT_EQ(b.requests().size(), 1u);
  EXPECT_EQ(b.requests()[0].header("Authorization"), "");
}

TEST(HttpClient, RefusesHeaderValuesWithLineBreaks) {
  LoopbackAllowed loopback;
  HttpServer server;
  auto request = get(server.url("/"));
  // Sent as it stands, the line break would end the Authorization line and make X-Injected a
  // header of its own. The request fails before the server sees anything.
  request.headers = {{"Authorization", "key\r\nX-Injected: 1"}};
  EXPECT_EQ(http_get(request).error(), "invalid header value");
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, ReadsStopAtTheCapPlusOneByte) {
  LoopbackAllowed loopback;
  HttpServer server;
  HttpServer::Reply big{200, std::string(1000, 'x'), "image/png"};
  // A chunked reply states no length, so the cap can only take effect while the bytes arrive.
  big.chunked = true;
  server.route("GET", "/big", big);
  auto request = get(server.url("/big"));
  request.body_cap = 100;
  auto r = http_get(request);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->over_cap);
  // With a cap of 100 the read stops at 101 bytes. The one extra byte tells a body that is too
  // long from one that just fits.
  EXPECT_EQ(r->body.size(), 101u);
  EXPECT_FALSE(r->head.content_length().has_value());

  // The body is now exactly as long as the cap: 1000 bytes never reach 1001, so it arrives whole
  // and over_cap stays false.
  request.body_cap = 1000;
  r = http_get(request);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(r->over_cap);
  EXPECT_EQ(r->body.size(), 1000u);
}

TEST(HttpClient, AHeadCheckEndsTheRequestBeforeTheBody) {
  LoopbackAllowed loopback;
  HttpServer server;
  HttpServer::Reply held{200, "", "image/png"};
  // The reply promises a length but never sends the bytes, so only the head can lead to an answer.
  held.declared_length = 20971521;
  server.route("GET", "/held", held);
  auto request = get(server.url("/held"), 20s);
  request.check_head = [](const ResponseHead& head) -> std::optional<std::string> {
    // An empty optional compares as not greater than a number, so the dereference is reached only
    // when the length is known.
    if (head.content_length() > 100u) return "too big: " + std::to_string(*head.content_length());
    return std::nullopt;
  };
  // The body never comes: waiting for it would end in the time-out instead.
  EXPECT_EQ(http_get(request).error(), "too big: 20971521");
}

TEST(HttpClient, HttpsTrustsTheAddedCaFileOnly) {
  LoopbackAllowed loopback;
  HttpServer tls(HttpServer::Transport::Https);
  tls.route("GET", "/x", HttpServer::Reply{200, "secure"});
  // Asked before the CA file is added; the same address succeeds below, so the file alone makes
  // the difference.
  auto untrusted = http_get(get(tls.url("/x")));
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_EQ(untrusted.error(), "the certificate of 127.0.0.1 could not be verified");

  CaFile ca(tls.ca_file());
  auto trusted = http_get(get(tls.url("/x")));
  ASSERT_TRUE(trusted.has_value()) << trusted.error();
  EXPECT_EQ(trusted->body, "secure");
}

TEST(HttpClient, ADowngradeToHttpIsRefusedUnlessTheRedirectPolicyAllowsIt) {
  LoopbackAllowed loopback;
  HttpServer tls(HttpServer::Transport::Https), plain;
  CaFile ca(tls.ca_file());
  plain.route("GET", "/plain", HttpServer::Reply{200, "plain"});
  tls.route("GET", "/down", HttpServer::Reply{302, "", "text/plain", {{"Location", plain.url("/plain")}}});

  auto request = get(tls.url("/down"));
  EXPECT_EQ(http_get(request).error(), "redirect from https to http refused");
  // The refusal comes before the next hop is asked, so nothing went out over plain http.
  EXPECT_TRUE(plain.requests().empty());

  request.redirects = RedirectMode::Policy;
  auto followed = http_get(request);
  ASSERT_TRUE(followed.has_value()) << followed.error();
  EXPECT_EQ(followed->body, "plain");
}

}  // namespace
}  // namespace wexa
