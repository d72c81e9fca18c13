/*
 * Runs theme_prepare on a git site in a temporary folder, with a local HTTP server as the release
 * server, and checks both the JSON it answers and the update it leaves in the process-wide slot.
 * The site is built on 1.0.0; the server announces 1.1.0 and serves one zip for the old version
 * and another for the newest. A test stages its case by changing the fixture's zips, headers or
 * routes before it calls prepare(). The slot outlives a test, so TearDown empties it.
 */
#include "theme_update/prepare.h"

#include <gtest/gtest.h>

#include "platform/http.h"
#include "tests/support/git_repos.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace wexa {
namespace {

using testing::HttpServer;
using Reply = HttpServer::Reply;

// Packs every path under one shared folder, which read_release_zip strips again: "src/a.ts"
// travels as "fenwa-release/src/a.ts".
std::string release_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<testing::ZipEntry> entries;
  for (const auto& [path, data] : files) entries.push_back({"fenwa-release/" + path, data});
  return testing::make_zip(entries);
}

class ThemePrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    set_http_allow_loopback(true);
    site = repos.a();
    // Each path of the base zip gets the same bytes here except post.md, which holds the user's
    // "mine". Everything is committed, so only what a test edits later shows up as uncommitted.
    repos.sh(site, "rm a.md && printf '%s' '{\"name\":\"site\",\"version\":\"1.0.0\"}' > package.json && "
                   "mkdir -p src/content && echo mine > src/content/post.md && echo 'one' > src/a.ts && "
                   "echo same > src/same.ts && echo old > old.ts && echo gone > drop.ts && "
                   "printf 'public/generated\\n' > .gitignore && git add -A && git commit -qm site");
    server.route("GET", "/rs/latest", Reply{200, R"({"version":"1.1.0"})", "application/json"});
    server.route("GET", "/rs/download", [this](const HttpServer::Request& r) {
      // The members are read when the request arrives, so a test can still swap base_reply, fresh
      // or fresh_headers after SetUp.
      if (r.target.find("version=1.0.0") != std::string::npos)
        return base_reply ? *base_reply : Reply{200, base, "application/zip", {{"x-version", "1.0.0"}}};
      return Reply{200, fresh, "application/zip", fresh_headers};
    });
  }
  void TearDown() override {
    set_http_allow_loopback(false);
    (void)take_pending_theme_update();
  }
  Result prepare(const std::optional<std::string>& choice = "fenwa", const std::optional<std::string>& content = std::nullopt,
                 std::filesystem::path root = {}) {
    // A default argument cannot name a non-static member, so an empty path stands for the
    // fixture's site.
    if (root.empty()) root = site;
    return theme_prepare(root.string(), choice, content, data.path(),
                         theme_endpoints_for(server.url("/api"), server.url("/rs")));
  }

  testing::GitRepos repos;
  testing::TempDir data;
  HttpServer server;
  std::filesystem::path site;
  std::string base = release_zip({{"package.json", R"({"name":"site","version":"1.0.0"})"},
                                  {"src/a.ts", "one\n"},
                                  {"src/same.ts", "same\n"},
                                  {"old.ts", "old\n"},
                                  {"drop.ts", "gone\n"},
                                  {"src/content/post.md", "theme sample\n"}});
  std::string fresh = release_zip({{"package.json", R"({"name":"site","version":"1.1.0"})"},
                                   {"src/a.ts", "two\n"},
                                   {"src/same.ts", "same\n"},
                                   {"src/new.ts", "new\n"},
                                   {"old.ts", "old\n"},
                                   {"src/content/post.md", "theme sample 2\n"},
                                   {"public/generated/data.json", "{}"}});
  std::vector<std::pair<std::string, std::string>> fresh_headers{{"x-version", "1.1.0"}};
  std::optional<Reply> base_reply;
};

TEST_F(ThemePrepare, AnswersThePlanInItsKeyOrderAndKeepsIt) {
  // "edited" differs from both the base's "one" and the new "two", so the file is listed as
  // replaced; package.json still equals the base and is listed as updated.
  repos.sh(site, "echo edited > src/a.ts");
  auto r = prepare();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(),
            R"({"theme":"Fenwa","from":"1.0.0","to":"1.1.0","hasBase":true,"added":["src/new.ts"],)"
            R"("updated":["package.json"],"merged":[],"carried":[],"replaced":["src/a.ts"],"removed":["drop.ts"],)"
            R"("kept":[],"settings":{"carried":[],"notCarried":[],"blocks":[]},"depsKept":[],)"
            R"("uncommitted":["src/a.ts"]})");
  auto pending = take_pending_theme_update();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->root, site);
  EXPECT_EQ(pending->to, "1.1.0");
  EXPECT_EQ(pending->release, fresh);
  // One added, one updated and one replaced path make three; counting the removed drop.ts would
  // give four.
  EXPECT_EQ(pending->plan.entries.size(), 3u);
  // Nothing in the site changed, and the ignored file was never planned.
  EXPECT_EQ(repos.sh(site, "git status --porcelain"), " M src/a.ts\n");
}

TEST_F(ThemePrepare, RefusalsBeforeAnyDownload) {
  auto off = prepare("off");
  EXPECT_EQ(off.error(), "Wexa does not know which theme this site is built on.");
  EXPECT_TRUE(server.requests().empty());

  // This repository has a package.json but no commit, so there would be no state to go back to.
  repos.sh(repos.tmp().path(), "git init -q fresh && cp A/package.json fresh/");
  auto no_commit = prepare("fenwa", std::nullopt, repos.tmp() / "fresh");
  EXPECT_EQ(no_commit.error(),
            "Theme updates need the site in git, so an update can always be undone. Publish from Wexa once first.");
  EXPECT_TRUE(server.requests().empty());

  // A marker put into the slot by hand: the refused prepares below must leave it there.
  store_pending_theme_update({site, {}, "kept", {}, {}, {}});
  // An equal version and a lower one are both answered as up to date.
  for (const char* latest : {R"({"version":"1.0.0"})", R"({"version":"0.9"})"}) {
    server.route("GET", "/rs/latest", Reply{200, latest, "application/json"});
    EXPECT_EQ(prepare().error(), "Fenwa is up to date at 1.0.0.");
  }
  EXPECT_EQ(server.requests().size(), 2u);  // the two lookups, no download
  auto pending = take_pending_theme_update();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->to, "kept");
}

TEST_F(ThemePrepare, VersionContentBaseAndReleaseShape) {
  fresh_headers.clear();  // no x-version: the lookup's version counts
  // A missing base does not fail the prepare. It only leaves nothing to show that the theme once
  // shipped drop.ts, so the list of removed files stays empty.
  base_reply = Reply{404, ""};
  auto r = prepare("fenwa", (site / "src").string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["to"], "1.1.0");
  EXPECT_EQ((*r)["hasBase"], false);
  EXPECT_EQ((*r)["removed"], ordered_json::array());
  auto pending = take_pending_theme_update();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->kept_paths.back(), "src");
  for (const auto& e : pending->plan.entries) EXPECT_FALSE(e.path.starts_with("src/")) << e.path;

  // The root itself, a folder outside it and a missing one add no pattern, so the kept paths are
  // those of detection alone.
  for (std::string content : {site.string(), repos.tmp().path().string(), (site / "missing").string()}) {
    ASSERT_TRUE(prepare("fenwa", content)) << content;
    pending = take_pending_theme_update();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kept_paths, detect_theme(site, "fenwa")->kept_paths) << content;
  }

  // With the top folder stripped, package.json still sits in src/, so the release has none at its
  // root.
  fresh = release_zip({{"src/package.json", "{}"}, {"src/a.ts", "x"}});
  EXPECT_EQ(prepare().error(), "The download does not look like a theme release.");
}

TEST_F(ThemePrepare, LaterPreparesReplaceTheSlotAndFailuresLeaveIt) {
  ASSERT_TRUE(prepare());
  // The lookup still says 1.1.0; the download's header wins, which makes the second update
  // distinguishable from the first.
  fresh_headers = {{"x-version", "1.1.1"}};
  ASSERT_TRUE(prepare());
  server.route("GET", "/rs/latest", Reply{503, ""});
  EXPECT_FALSE(prepare());
  auto pending = take_pending_theme_update();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->to, "1.1.1");
  // Taking the update emptied the slot, so a second take finds nothing.
  EXPECT_FALSE(take_pending_theme_update());
}

TEST_F(ThemePrepare, AFolderLinkedOutOfTheSiteIsRefused) {
  // The name public/x.txt is plain in itself; it is refused because of where the link leads on
  // disk.
  repos.sh(site, "mkdir -p ../elsewhere && ln -s ../elsewhere public");
  fresh = release_zip({{"package.json", R"({"name":"site","version":"1.1.0"})"}, {"public/x.txt", "x"}});
  EXPECT_EQ(prepare().error(), "public/x.txt is not a path inside the site.");
  EXPECT_FALSE(take_pending_theme_update());
  EXPECT_FALSE(std::filesystem::exists(repos.tmp() / "elsewhere/x.txt"));
  // Of three candidates the linked one is left out and the repeated one counts once.
  EXPECT_EQ(read_site_files(site, {"public/x.txt", "package.json", "package.json"}).size(), 1u);
}

}  // namespace
}  // namespace wexa
