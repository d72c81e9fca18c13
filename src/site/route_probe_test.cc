#include "site/route_probe.h"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/http.h"
#include "platform/process.h"
#include "site/dev_server/dev_server.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using namespace std::chrono_literals;
using testing::HttpServer;
using testing::TempDir;

// Paths in recorded order, each followed by a space, so expected strings end in a space and ""
// means nothing was sent.
std::string targets(const HttpServer& server) {
  std::string out;
  for (const auto& r : server.requests()) out += r.target + " ";
  return out;
}

HttpServer::Reply redirect(int status, std::string location) {
  HttpServer::Reply r;
  r.status = status;
  r.headers = {{"Location", std::move(location)}};
  return r;
}

// GoogleTest builds a new fixture for each test, so server_ starts without routes or recorded
// requests.
class RouteProbe : public ::testing::Test {
 protected:
  void SetUp() override { set_http_allow_loopback(true); }
  void TearDown() override { set_http_allow_loopback(false); }

  // An empty base stands for the test server, so a test of a truly empty base must call
  // probe_routes directly. The expected JSON is compared as text, which makes the order of keys
  // part of the check.
  std::string probe(const std::vector<std::string>& routes, std::string base = "") {
    auto got = probe_routes(base.empty() ? server_.url("") : base, routes, 1s);
    return got ? got->dump() : "error: " + got.error();
  }

  HttpServer server_;
};

TEST_F(RouteProbe, RedirectsOnTheSameServerAnswerTheirPath) {
  server_.route("GET", "/blog/post", redirect(301, "/blog/post/"));
  server_.route("GET", "/blog/post/", HttpServer::Reply{});
  // An absolute Location on the same server: the base is cut off and "/docs/" remains.
  server_.route("GET", "/docs", redirect(302, server_.url("/docs/")));
  server_.route("GET", "/far", redirect(302, "http://example.test/far/"));
  // Starts with a slash but names another host, so it must not be taken for a path.
  server_.route("GET", "/twice", redirect(302, "//example.test/x"));
  server_.route("GET", "/empty", redirect(307, ""));
  server_.route("GET", "/root", redirect(308, "/"));
  server_.route("GET", "/ok", HttpServer::Reply{});

  // The first route's redirect already gives the answer, so the second is never requested.
  EXPECT_EQ(probe({"/blog/post", "/blog/post/"}), R"({"route":"/blog/post/","serverAnswered":true,"unanswered":false})");
  EXPECT_EQ(probe({"/docs"}), R"({"route":"/docs/","serverAnswered":true,"unanswered":false})");
  // The first four give no usable path, and the probe goes on until /ok answers 200.
  EXPECT_EQ(probe({"/far", "/twice", "/empty", "/missing", "/ok"}),
            R"({"route":"/ok","serverAnswered":true,"unanswered":false})");
  EXPECT_EQ(probe({"/root"}), R"({"route":"/","serverAnswered":true,"unanswered":false})");
  // A redirect to another host gives no route, but it still proves that the server answered.
  EXPECT_EQ(probe({"/far"}), R"({"route":null,"serverAnswered":true,"unanswered":false})");
  // No redirect target is ever requested, and the base's trailing '/' is not doubled.
  EXPECT_EQ(targets(server_), "/blog/post /docs /far /twice /empty /missing /ok /root /far ");
}

TEST_F(RouteProbe, OnlyRoutesStartingWithASlashAreSent) {
  server_.route("GET", "/a", HttpServer::Reply{});
  EXPECT_EQ(probe({}), R"({"route":null,"serverAnswered":false,"unanswered":false})");
  // Skipped routes count neither as answered nor as unanswered, so both flags stay false.
  EXPECT_EQ(probe({"", "a", "http://example.test/a"}), R"({"route":null,"serverAnswered":false,"unanswered":false})");
  // All trailing slashes are removed before the route is added; otherwise the server would see
  // "////a".
  EXPECT_EQ(probe({"/a"}, server_.url("///")), R"({"route":"/a","serverAnswered":true,"unanswered":false})");
  EXPECT_EQ(targets(server_), "/a ");
}

TEST_F(RouteProbe, ASilentServerLeavesTheRouteUnanswered) {
  server_.hold("GET", "/slow");
  server_.route("GET", "/next", HttpServer::Reply{.status = 404});
  // The held route uses up its one second and sets unanswered, then the 404 from /next sets
  // serverAnswered; one probe can report both.
  EXPECT_EQ(probe({"/slow", "/next"}), R"({"route":null,"serverAnswered":true,"unanswered":true})");
  // Nothing is expected to answer on this port; a refused connection and a timeout give the same
  // result.
  EXPECT_EQ(probe({"/x"}, "http://127.0.0.1:9"), R"({"route":null,"serverAnswered":false,"unanswered":true})");
}

TEST_F(RouteProbe, APageTheServerFailedToBuildGivesItsStatus) {
  server_.route("GET", "/broken/", HttpServer::Reply{.status = 500});
  server_.route("GET", "/broken", HttpServer::Reply{.status = 404});
  server_.route("GET", "/gateway", HttpServer::Reply{.status = 502});
  server_.route("GET", "/ok", HttpServer::Reply{});
  // The 404 is passed over and the 500 after it is reported, still with no route.
  EXPECT_EQ(probe({"/broken", "/broken/"}), R"({"route":null,"serverAnswered":true,"unanswered":false,"errorStatus":500})");
  // The first 5xx wins: the later 500 does not replace 502.
  EXPECT_EQ(probe({"/gateway", "/broken/"}), R"({"route":null,"serverAnswered":true,"unanswered":false,"errorStatus":502})");
  // A route found later does not clear the error status noted before it.
  EXPECT_EQ(probe({"/broken/", "/ok"}), R"({"route":"/ok","serverAnswered":true,"unanswered":false,"errorStatus":500})");
  // Without a 5xx the errorStatus key is left out, not set to null.
  EXPECT_EQ(probe({"/broken"}), R"({"route":null,"serverAnswered":true,"unanswered":false})");
}

TEST_F(RouteProbe, AnythingButThisComputersPlainHttpIsRefusedUnsent) {
  const std::string port = std::to_string(server_.port());
  // The switch is on, so the port rule cannot be what refuses these: they fail on the scheme, the
  // user name, the host or the parsing.
  for (const std::string& base : std::vector<std::string>{"https://localhost:" + port, "http://192.168.1.5:4321", "http://u@localhost:" + port,
                                 "http://:@localhost:" + port + "x", "ftp://localhost:" + port, "http://127.0.0.2:" + port,
                                 "http://example.test", "not a url", std::string()})
    EXPECT_EQ(probe_routes(base, {"/a"}, 1s), fail("probe is dev-server only")) << base;
  EXPECT_EQ(targets(server_), "");
}

// Without the test switch only the port of the dev server this process runs may be asked. A
// stand-in package manager plays the server: it announces the test server's port and waits.
TEST_F(RouteProbe, WithoutTheSwitchOnlyTheRunningDevServersPortIsAsked) {
  // Undoes SetUp, so the port comparison is in force from here on.
  set_http_allow_loopback(false);
  server_.route("GET", "/", HttpServer::Reply{});
  // Same host as server_ but another port, so nothing except the port comparison can refuse it.
  HttpServer other;
  other.route("GET", "/", HttpServer::Reply{});
  EXPECT_EQ(probe_routes(server_.url(""), {"/"}, 1s), fail("probe is dev-server only"));  // nothing runs

  TempDir site;
  site.write("package.json", R"({"scripts":{"dev":"astro dev"}})");
  site.mkdir("node_modules");
  // The script answers --version at once and otherwise prints the address line the port is read
  // from. exec replaces the shell with sleep, so the started process itself stays alive and polls
  // as running.
  auto npm = site.write("bin/npm", "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\necho '  Local    http://localhost:" +
                                       std::to_string(server_.port()) + "/'\nexec sleep 60\n");
  ::chmod(npm.c_str(), 0755);
  set_program_search_path((site / "bin").string() + ":/usr/bin:/bin");
  set_open_project(site.path(), std::nullopt);
  auto& state = dev_server_state();
  // Stopped and the search path put back even when an assertion ends the test early.
  struct Cleanup {
    // An ASSERT failure returns from the test body, which still runs this destructor. On a normal
    // run the server has already been stopped by then, so this is a second stop.
    ~Cleanup() {
      stop_dev_server(dev_server_state());
      set_program_search_path(std::getenv("PATH") ? std::getenv("PATH") : "");
    }
  } cleanup;
  ASSERT_TRUE(start_dev_server(state, site.path().string(), "npm"));
  for (int i = 0; i < 6000; ++i) {  // up to a minute on a busy machine
    {
      // The port is written while the server's output is read, so it is checked under the log's
      // mutex. The inner block releases the lock before the sleep, or the reader would be held up.
      std::lock_guard lock(state.log->mutex);
      if (state.log->port) break;
    }
    std::this_thread::sleep_for(10ms);
  }

  // If the port never arrived the wait simply ends, and the assertion below fails with the refusal
  // text.
  auto asked = probe_routes("http://localhost:" + std::to_string(server_.port()), {"/"}, 1s);
  ASSERT_TRUE(asked) << asked.error();
  EXPECT_EQ(asked->dump(), R"({"route":"/","serverAnswered":true,"unanswered":false})");
  EXPECT_EQ(probe_routes(other.url(""), {"/"}, 1s), fail("probe is dev-server only"));
  // One request in all: the probe made before the start sent nothing.
  EXPECT_EQ(targets(server_), "/ ");
  EXPECT_EQ(targets(other), "");

  stop_dev_server(state);
  // server_ still listens and would answer, so this refusal comes from the dev server no longer
  // running.
  EXPECT_EQ(probe_routes(server_.url(""), {"/"}, 1s), fail("probe is dev-server only"));
}

}  // namespace
}  // namespace wexa
