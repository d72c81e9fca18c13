/*
 * Runs download_image against a local HTTP server and a temporary project folder, and compares the
 * exact error text, stored path or file size it answers. The fixture opens that folder as the
 * project and permits loopback addresses, so a test needs only to register replies on the server
 * and call fetch with a path. Tables of cases share one folder: refusals must leave it empty, and
 * accepted images are removed again before the next row.
 */
#include "media/download.h"

#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/address_guard.h"
#include "platform/http.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::HttpServer;
using Reply = HttpServer::Reply;

// 20 × 1024 × 1024, written out here instead of taken from kImageCap, so a change of that constant
// makes these tests fail.
constexpr std::size_t kCap = 20971520;

class DownloadImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test server runs on this computer, so without the switch a fetch from it answers
    // kAddressRefused.
    set_http_allow_loopback(true);
    set_open_project(vault.path(), std::nullopt);
  }
  // The switch is not part of the fixture and would stay on for tests that run later in the same
  // process.
  void TearDown() override { set_http_allow_loopback(false); }

  // The time limit is not under test: 20 MB bodies through a sanitized build on a loaded machine
  // take longer than a writer's 30 seconds.
  Result fetch(std::string_view path, std::string_view hint = "pic") {
    return download_image(vault.path().string(), "img", hint, server.url(path), std::chrono::minutes(5));
  }
  std::string stored(std::string_view name) const { return (vault / "img" / name).string(); }
  // Not even the "img" folder may exist, so a refusal that came after the folder was made would
  // show.
  bool vault_empty() const { return std::filesystem::is_empty(vault.path()); }

  testing::TempDir vault;
  HttpServer server;
};

TEST_F(DownloadImage, RefusesWhatIsNotAnAllowedRasterImage) {
  Reply declared{200, "", "image/png"};
  // The body is empty and only the declared length is one byte over the cap, so this row tests the
  // check on the header.
  declared.declared_length = kCap + 1;
  Reply chunked_over{200, std::string(kCap + 1, 'x'), "image/png"};
  // A chunked reply announces no length, so the excess can be noticed only while the body arrives.
  chunked_over.chunked = true;
  // The rows also fix which reason is given. A generic type leaves the decision to the address,
  // where a dot in a folder ("/a.b/photo") or at the very end ("/x.") gives no extension. A failed
  // status is reported before the type is looked at, and a redirect to ftp is not followed but
  // answered as the plain 302.
  const struct {
    const char* path;
    Reply reply;
    const char* want;
  } cases[] = {
      {"/page", {200, "<html></html>", "text/html; charset=utf-8"}, "that link is not an image (text/html)"},
      {"/notype.png", {200, "\r\n <html>", ""}, "that link returned markup, not an image"},
      {"/markup.png", {200, "\f\t<!doctype html>", "application/octet-stream"}, "that link returned markup, not an image"},
      {"/svg", {200, "<svg/>", "image/svg+xml"}, "SVG images cannot be downloaded into the project."},
      {"/x.svg", {200, "<svg/>", "application/octet-stream"}, "image type not allowed: .svg"},
      {"/x.php", {200, "GIF89a", "application/octet-stream"}, "image type not allowed: .php"},
      {"/images/", {200, "GIF89a", "application/octet-stream"}, "could not determine image type"},
      {"/a.b/photo", {200, "GIF89a", "application/octet-stream"}, "could not determine image type"},
      {"/file.backup", {200, "GIF89a", "image/bmp"}, "could not determine image type"},
      {"/x.", {200, "GIF89a", "application/octet-stream"}, "could not determine image type"},
      {"/declared.png", declared, "image too large (20971521 bytes, cap is 20 MB)"},
      {"/chunked.png", chunked_over, "image exceeds the 20 MB cap"},
      {"/empty.png", {200, "", "image/png"}, "empty response body"},
      {"/missing.png", {404, "gone", "text/plain"}, "download failed: HTTP 404 Not Found"},
      {"/odd.png", {599, "", "image/png"}, "download failed: HTTP 599 <unknown status code>"},
      {"/ftp.png", {302, "", "text/plain", {{"Location", "ftp://example.com/x.png"}}}, "download failed: HTTP 302 Found"},
  };
  for (const auto& c : cases) {
    server.route("GET", c.path, c.reply);
    auto r = fetch(c.path);
    ASSERT_FALSE(r.has_value()) << c.path;
    EXPECT_EQ(r.error(), c.want) << c.path;
    EXPECT_TRUE(vault_empty()) << c.path;
  }
  EXPECT_EQ(download_image(vault.path().string(), "", "x", "ftp://example.com/x.png").error(),
            "only http(s) URLs are allowed");
  EXPECT_EQ(download_image(vault.path().string(), "", "x", "not a url").error(), "not a valid URL");
}

TEST_F(DownloadImage, TheTypeWinsWhenKnownElseTheAddress) {
  // Case and parameters of the type are ignored. A JPEG served from "/photo.png" is stored as
  // .jpg, while image/bmp is not a type the project takes, so "/x.jpg" decides for itself.
  const struct {
    const char* path;
    const char* type;
    const char* want;
  } cases[] = {
      {"/pic", "IMAGE/PNG; charset=x", "pic.png"},
      {"/photo.png", "image/jpeg", "pic.jpg"},
      {"/photo.JPEG?a=1#b", "application/octet-stream", "pic.jpeg"},
      {"/x.jpg", "image/bmp", "pic.jpg"},
      {"/x.avif", "", "pic.avif"},
  };
  for (const auto& c : cases) {
    std::string route(c.path);
    // Routes are registered without the query: "/photo.JPEG?a=1#b" becomes "/photo.JPEG". With no
    // '?' the search gives npos and the whole path is kept.
    route = route.substr(0, route.find('?'));
    server.route("GET", route, Reply{200, "\x89PNG bytes", c.type});
    auto r = fetch(c.path);
    ASSERT_TRUE(r.has_value()) << c.path << ": " << r.error();
    EXPECT_EQ(*r, stored(c.want)) << c.path;
    // Two rows expect "pic.jpg"; left in place, the first file would push the second to a numbered
    // name.
    std::filesystem::remove(*r);
  }
}

TEST_F(DownloadImage, StoresABodyOfExactlyTheCap) {
  Reply reply{200, std::string(kCap, 'x'), "image/webp"};
  reply.chunked = true;
  server.route("GET", "/big", reply);
  auto r = fetch("/big");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(std::filesystem::file_size(*r), kCap);
}

TEST_F(DownloadImage, FollowsFourRedirectsNotFive) {
  // Each of /r1 to /r5 points to the next and /r6 holds the image, so a start at /r2 takes four
  // redirects and a start at /r1 takes five.
  for (int i = 1; i <= 5; ++i)
    server.route("GET", "/r" + std::to_string(i), Reply{302, "", "text/plain", {{"Location", "/r" + std::to_string(i + 1)}}});
  server.route("GET", "/r6", Reply{200, "GIF89a", "image/gif"});
  auto four = fetch("/r2");
  ASSERT_TRUE(four.has_value()) << four.error();
  EXPECT_EQ(*four, stored("pic.gif"));
  EXPECT_EQ(fetch("/r1").error(), "too many redirects");
}

TEST_F(DownloadImage, FreeNamesAlsoForParallelCalls) {
  server.route("GET", "/x", Reply{200, "png", "image/png"});
  // A blank hint becomes "untitled". The files stay on disk here, so the second call has to take
  // the next number.
  EXPECT_EQ(fetch("/x", "").value(), stored("untitled.png"));
  EXPECT_EQ(fetch("/x", "  ").value(), stored("untitled-1.png"));
  EXPECT_EQ(fetch("/x", "Holiday Photo!").value(), stored("holiday-photo.png"));

  std::vector<std::thread> threads;
  std::vector<std::string> answers(8);
  // Each thread writes only its own element, so the vector needs no lock. An error becomes the
  // text "failed", which the last check looks for.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { answers[i] = fetch("/x", "same").value_or("failed"); });
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(answers.begin(), answers.end());
  // Two calls that were given the same path would fall together in the set and leave fewer than
  // eight.
  EXPECT_EQ(distinct.size(), 8u);
  EXPECT_FALSE(distinct.contains("failed"));
}

TEST_F(DownloadImage, RefusesThisComputerWithoutTheLoopbackSwitch) {
  set_http_allow_loopback(false);
  server.route("GET", "/x.png", Reply{200, "png", "image/png"});
  auto r = download_image(vault.path().string(), "", "x", "http://localhost:" + std::to_string(server.port()) + "/x.png");
  EXPECT_EQ(r.error(), kAddressRefused);
  // The refusal has to come before a request is sent, not after the reply.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(vault_empty());
}

TEST_F(DownloadImage, TheFolderMustStayInTheProject) {
  server.route("GET", "/x.png", Reply{200, "png", "image/png"});
  testing::TempDir outside;
  // The link itself lies in the project but leads out of it, so a check on the text of "out/sub"
  // alone would let it pass.
  std::filesystem::create_directory_symlink(outside.path(), vault / "out");
  EXPECT_EQ(download_image(vault.path().string(), "out/sub", "x", server.url("/x.png")).error(), "path escapes vault");
  EXPECT_EQ(download_image(vault.path().string(), "a/../..", "x", server.url("/x.png")).error(), "invalid folder path");
  EXPECT_EQ(download_image(outside.path().string(), "", "x", server.url("/x.png")).error(),
            "That location is outside the open project.");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

}  // namespace
}  // namespace wexa
