/*
 * Fetches pages from an HTTP server on loopback through web_get and answer_web_get, then checks
 * both the JSON or error that comes back and the requests the server recorded. Loopback addresses
 * are refused by default, so a test holds a LoopbackAllowed for as long as its fetches have to get
 * through. The time limit is set the same way, by an object whose destructor undoes it even when
 * an ASSERT leaves the test early. Both settings live outside the test, so two such tests must not
 * run at once in one process.
 */
#include "hosts/web_get.h"

#include <atomic>
#include <future>

#include <glib.h>
#include <gtest/gtest.h>

#include "context/endpoints.h"
#include "platform/address_guard.h"
#include "platform/http.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using testing::HttpServer;

// The destructor sets false rather than the earlier value, so of two nested objects the inner one
// would close loopback for the outer one as well.
struct LoopbackAllowed {
  LoopbackAllowed() { set_http_allow_loopback(true); }
  ~LoopbackAllowed() { set_http_allow_loopback(false); }
};

// The request time limit for one test; the real one comes back after it.
struct WebGetLimit {
  explicit WebGetLimit(std::chrono::milliseconds limit) { set_web_get_timeout_for_tests(limit); }
  ~WebGetLimit() { set_web_get_timeout_for_tests(std::chrono::milliseconds(0)); }
};

// The cap tests move megabytes over loopback; on a loaded machine that can outlast the real
// 10 seconds, which is not what they are about.
constexpr std::chrono::minutes kRoomyLimit{10};

// Leaves out `bytes`, so the answer is an object with status and text; the picture test builds its
// own arguments.
json args(const std::string& url, const std::string& accept = "application/json") {
  return {{"url", url}, {"accept", accept}};
}

TEST(WebGet, AnswersStatusTypeAndTextOfEveryStatus) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.route("GET", "/repo", HttpServer::Reply{200, R"({"full_name":"o/r"})", "application/json"});
  server.route("GET", "/gone", HttpServer::Reply{404, "no", "text/plain"});
  // The redirect's own body is empty, so the text expected in the last row can only come from
  // following it to /repo.
  server.route("GET", "/moved", HttpServer::Reply{301, "", "text/plain", {{"Location", "/repo"}}});
  struct Row {
    const char* path;
    int status;
    const char* text;
    const char* final_path;
  } rows[] = {{"/repo", 200, R"({"full_name":"o/r"})", "/repo"},
              {"/gone", 404, "no", "/gone"},
              {"/moved", 200, R"({"full_name":"o/r"})", "/repo"}};
  for (const Row& row : rows) {
    auto r = web_get(args(server.url(row.path)));
    // A 404 is still a value: the error side is for requests that gave no answer to pass on.
    ASSERT_TRUE(r.has_value()) << row.path << ": " << r.error();
    EXPECT_EQ((*r)["status"], row.status) << row.path;
    EXPECT_EQ((*r)["text"], row.text) << row.path;
    // The address answered is the one the redirects ended at, not the one asked for.
    EXPECT_EQ((*r)["url"], server.url(row.final_path)) << row.path;
    EXPECT_EQ((*r)["overCap"], false) << row.path;
  }
  EXPECT_EQ((*web_get(args(server.url("/repo"))))["contentType"], "application/json");
}

TEST(WebGet, SendsOnlyTheAcceptAndOurUserAgent) {
  LoopbackAllowed loopback;
  HttpServer server;
  server.route("GET", "/x", HttpServer::Reply{200, "ok"});
  ASSERT_TRUE(web_get(args(server.url("/x"), "application/vnd.github+json")).has_value());
  // Stops the test before the index below would read an empty list.
  ASSERT_EQ(server.requests().size(), 1u);
  const auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(sent.header("User-Agent"), wexa_user_agent());
  EXPECT_EQ(sent.header("Cookie"), "");
  EXPECT_EQ(sent.header("Authorization"), "");
  // A line break would smuggle in a header of the page's own.
  auto smuggled = web_get(args(server.url("/x"), "text/html\r\nCookie: a=b"));
  ASSERT_FALSE(smuggled.has_value());
  // The count is still 1, so the bad Accept was refused before anything was sent.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(WebGet, CutsABodyPastTwoMebibytes) {
  LoopbackAllowed loopback;
  WebGetLimit roomy(kRoomyLimit);
  HttpServer server;
  // Exactly the cap and one byte more: the first must come back whole and unmarked, the second cut
  // and marked.
  server.route("GET", "/exact", HttpServer::Reply{200, std::string(kWebGetBodyCap, 'a')});
  server.route("GET", "/over", HttpServer::Reply{200, std::string(kWebGetBodyCap + 1, 'a')});
  auto exact = web_get(args(server.url("/exact")));
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ((*exact)["overCap"], false);
  EXPECT_EQ((*exact)["text"].get<std::string>().size(), kWebGetBodyCap);
  auto over = web_get(args(server.url("/over")));
  ASSERT_TRUE(over.has_value());
  EXPECT_EQ((*over)["overCap"], true);
  // Text over the cap is shortened and still succeeds, unlike a picture over its cap, which is an
  // error.
  EXPECT_EQ((*over)["text"].get<std::string>().size(), kWebGetBodyCap);
}

TEST(WebGet, AnswersAPictureAsBytesAndNothingElse) {
  LoopbackAllowed loopback;
  WebGetLimit roomy(kRoomyLimit);
  HttpServer server;
  // The length is given because the bytes hold a NUL: without it the string would end after 8 of
  // the 10.
  const std::string picture("\x89PNG\r\n\x1a\n\0\xff", 10);
  // Capitals and a parameter in the type: neither may keep it from counting as a picture.
  server.route("GET", "/p.png", HttpServer::Reply{200, picture, "Image/PNG; charset=binary"});
  server.route("GET", "/page", HttpServer::Reply{200, "<html>", "text/html"});
  // The type says picture but the status is 404, so the refusal must name the status.
  server.route("GET", "/gone", HttpServer::Reply{404, "", "image/png"});
  server.route("GET", "/big", HttpServer::Reply{200, std::string(kWebGetBytesCap + 1, 'a'), "image/jpeg"});
  auto bytes = [&](const char* path) { return web_get({{"url", server.url(path)}, {"accept", "image/*"}, {"bytes", true}}); };
  auto got = bytes("/p.png");
  ASSERT_TRUE(got.has_value()) << got.error();
  // The answer is the binary value itself, with no object around it for status or type.
  ASSERT_TRUE(got->is_binary());
  EXPECT_EQ(std::string(got->get_binary().begin(), got->get_binary().end()), picture);
  const std::pair<const char*, const char*> refused[] = {
      {"/page", "not a picture"}, {"/gone", "the address answered 404"}, {"/big", "the picture is larger than 20 MB"}};
  for (const auto& [path, sentence] : refused) {
    auto r = bytes(path);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error(), sentence) << path;
  }
}

TEST(WebGet, RefusesWhatItMustNotAsk) {
  // No LoopbackAllowed yet: the refusals down to the empty request list depend on that.
  HttpServer server;
  server.route("GET", "/x", HttpServer::Reply{200, "ok"});
  // Loopback with the switch off: the guard's sentence, and the server hears nothing.
  auto local = web_get(args(server.url("/x")));
  ASSERT_FALSE(local.has_value());
  EXPECT_EQ(local.error(), kAddressRefused);
  // The ftp address is on loopback too, yet the scheme's sentence is expected, so the scheme is
  // judged before the address.
  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "javascript:alert(1)"}) {
    auto r = web_get(args(url));
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), "only http(s) URLs are allowed") << url;
  }
  EXPECT_FALSE(web_get(json{{"accept", "text/html"}}).has_value());
  EXPECT_TRUE(server.requests().empty());

  // With loopback open the first request passes, so the refusal below can only come from the
  // redirect's private address: each hop is checked, and the switch opens loopback alone.
  LoopbackAllowed loopback;
  server.route("GET", "/inside", HttpServer::Reply{302, "", "text/plain", {{"Location", "http://10.0.0.1/admin"}}});
  auto redirected = web_get(args(server.url("/inside")));
  ASSERT_FALSE(redirected.has_value());
  EXPECT_EQ(redirected.error(), kAddressRefused);
}

// A held answer ends at the time limit, and the main loop of the window goes on meanwhile.
TEST(WebGet, AHeldAnswerEndsAtTheLimitWhileTheMainLoopRuns) {
  LoopbackAllowed loopback;
  // Any limit proves the request ends; one second holds fifty of the loop's 20 ms turns, where
  // the real 10 s would only wait.
  WebGetLimit short_limit(std::chrono::seconds(1));
  HttpServer server;
  server.hold("GET", "/silent");
  // A context of its own, so the loop turns only the sources this test attaches.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  // The counters are atomic and the result goes through a promise, so the answer may arrive on
  // another thread than the loop's.
  struct Shared {
    std::atomic<int> turns_before_answer{0};
    std::atomic<bool> answered{false};
    std::promise<Result> result;
  } shared;
  GSource* ticker = g_timeout_source_new(20);
  g_source_set_callback(
      ticker,
      [](gpointer raw) -> gboolean {
        auto* s = static_cast<Shared*>(raw);
        // Turns after the answer are not counted, since they would prove nothing about the wait.
        if (!s->answered) ++s->turns_before_answer;
        return G_SOURCE_CONTINUE;
      },
      &shared, nullptr);
  g_source_attach(ticker, context);
  answer_web_get(args(server.url("/silent")), [&](Result r) {
    shared.answered = true;
    shared.result.set_value(std::move(r));
    // Quitting comes last, once the result is set. From another thread it is queued on the
    // context, so an answer that beats g_main_loop_run still ends the loop.
    g_main_context_invoke(context, [](gpointer l) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
  });
  g_main_loop_run(loop);
  g_source_destroy(ticker);
  g_source_unref(ticker);
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  auto r = shared.result.get_future().get();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "request to 127.0.0.1 timed out");
  // One turn is enough: a blocked loop would give 0, while a slow machine may give far fewer than
  // fifty.
  EXPECT_GT(shared.turns_before_answer.load(), 0);
  // The request did reach the server, and was not sent again after the time ran out.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace wexa
