// A whole theme update through the headless host over --stdio: prepare, apply, install,
// build, finish and undo on a real repository, releases from a loopback server, and a fake
// pnpm on the host's search path.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "shell/result.h"
#include "tests/support/git_repos.h"
#include "tests/support/http_server.h"
#include "tests/support/process_group.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace wexa {
namespace {

using testing::host_program;
using testing::HttpServer;
using testing::StdioHost;
using testing::read_file;
using Reply = HttpServer::Reply;

// Puts every file under one top folder, so src/a.ts is stored as r/src/a.ts. The plan's paths must
// come back without that folder.
std::string release_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<testing::ZipEntry> entries;
  for (const auto& [path, data] : files) entries.push_back({"r/" + path, data});
  return testing::make_zip(entries);
}

// Holds the three sides of a merge: the 1.0.0 release as the base, the 1.1.0 release, and a site
// with an edit of its own. The site changes the first line of src/a.ts and the new release the
// fifth, so both changes can be kept without a conflict.
class ThemeStdioFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and the test body does not run, so nothing below may be needed
    // for clean-up.
    if (!std::filesystem::exists(host_program())) GTEST_SKIP() << "no headless host beside the tests";
    site = repos.a();
    // The last printf comes after the commit, so the "one mine" edit is still uncommitted when the
    // update starts. package.json is written without a final newline to match the release's bytes
    // exactly.
    repos.sh(site, "printf '%s' '{\"name\":\"site\",\"version\":\"1.0.0\"}' > package.json && mkdir -p src && "
                   "printf 'one\\ntwo\\nthree\\nfour\\nfive\\n' > src/a.ts && echo lock1 > pnpm-lock.yaml && "
                   "git add -A && git commit -qm site && printf 'one mine\\ntwo\\nthree\\nfour\\nfive\\n' > src/a.ts");
    server.route("GET", "/rs/latest", Reply{200, R"({"version":"1.1.0"})", "application/json"});
    // The version in the query picks the archive: 1.0.0 gets the merge base, any other request the
    // new release. The strings are read at each request through the captured fixture.
    server.route("GET", "/rs/download", [this](const HttpServer::Request& r) {
      if (r.target.find("version=1.0.0") != std::string::npos)
        return Reply{200, base, "application/zip", {{"x-version", "1.0.0"}}};
      return Reply{200, fresh, "application/zip", {{"x-version", "1.1.0"}}};
    });
    // The probe's --version leaves before the pid is written, so a pid file means a real step has
    // begun. The install rewrites the lock file and the build makes dist, giving the later steps
    // one tracked change and one untracked folder to deal with.
    auto pnpm = bin.write("pnpm",
                          "#!/bin/sh\n"
                          "[ \"$1\" = --version ] && { echo 9.0.0; exit 0; }\n"
                          "echo $$ > \"$PNPM_PID_FILE\"\n"
                          "[ -n \"$FAKE_SLEEP\" ] && { sleep $FAKE_SLEEP & wait; }\n"
                          "case \"$1\" in install) echo lock2 > pnpm-lock.yaml; echo installed;;\n"
                          "  run) mkdir -p dist && echo built > dist/x; echo built;; esac\n");
    ::chmod(pnpm.c_str(), 0755);
  }
  // SHELL names no program, so no user's shell can bring other tools in. The pid file lies outside
  // the site, where it cannot show up in git status.
  std::map<std::string, std::string> host_env(bool sleeping = false) const {
    std::map<std::string, std::string> env = {{"WEXA_THEME_RELEASES_URL", server.url("/rs")},
                                              {"SHELL", "/nonexistent"},
                                              {"PATH", bin.path().string() + ":/usr/bin:/bin"},
                                              {"PNPM_PID_FILE", (bin / "pid").string()}};
    if (sleeping) env["FAKE_SLEEP"] = "120";
    return env;
  }
  std::vector<std::string> host_args() const {
    return {"--stdio", "--vault", site.string(), "--config-dir", config.path().string(), "--allow-loopback"};
  }

  testing::GitRepos repos;
  testing::TempDir bin;
  testing::TempDir config;
  HttpServer server;
  std::filesystem::path site;
  std::string base = release_zip({{"package.json", R"({"name":"site","version":"1.0.0"})"},
                                  {"src/a.ts", "one\ntwo\nthree\nfour\nfive\n"}});
  std::string fresh = release_zip({{"package.json", R"({"name":"site","version":"1.1.0"})"},
                                   {"src/a.ts", "one\ntwo\nthree\nfour\nfive theme\n"},
                                   {"src/new.ts", "new\n"}});
};

TEST_F(ThemeStdioFlow, PrepareApplyRunFinishUndo) {
  StdioHost host(host_args(), host_env());
  const std::string root = site.string();
  ASSERT_TRUE(host.call("list_vault", {{"path", root}}).contains("ok"));
  auto plan = host.call("theme_prepare", {{"root", root}, {"choice", "fenwa"}, {"content", nullptr}});
  ASSERT_TRUE(plan.contains("ok")) << plan.dump();
  // package.json changed only in the release, so it is not listed as merged, though theme_finish
  // later counts it as touched.
  EXPECT_EQ(plan["ok"]["merged"], nlohmann::json::array({"src/a.ts"}));
  EXPECT_EQ(plan["ok"]["added"], nlohmann::json::array({"src/new.ts"}));
  auto applied = host.call("theme_apply", {{"root", root}});
  ASSERT_TRUE(applied.contains("ok")) << applied.dump();
  // Line one comes from the site and line five from the release.
  EXPECT_EQ(read_file(site / "src/a.ts"), "one mine\ntwo\nthree\nfour\nfive theme\n");
  for (const char* step : {"install", "build"}) {
    auto ran = host.call("theme_run", {{"root", root}, {"packageManager", "pnpm"}, {"step", step}});
    EXPECT_TRUE(ran.contains("ok")) << ran.dump();
  }
  auto finished = host.call("theme_finish", {{"root", root},
                                             {"touched", applied["ok"]["touched"]},
                                             {"added", applied["ok"]["added"]},
                                             {"message", "Update Fenwa to 1.1.0"}});
  ASSERT_TRUE(finished.contains("ok")) << finished.dump();
  // Neither release holds pnpm-lock.yaml; it is listed because the install rewrote it. The build's
  // dist is not.
  EXPECT_EQ(finished["ok"]["touched"], nlohmann::json::array({"package.json", "pnpm-lock.yaml", "src/a.ts", "src/new.ts"}));
  // The lists come from theme_finish, not theme_apply, so that the lock file is put back as well;
  // "before" is known only from theme_apply.
  auto undone = host.call("theme_undo", {{"root", root},
                                         {"before", applied["ok"]["before"]},
                                         {"touched", finished["ok"]["touched"]},
                                         {"added", finished["ok"]["added"]},
                                         {"committed", true},
                                         {"message", "Undo the Fenwa 1.1.0 update"}});
  // The id counts the calls on this host: list_vault, prepare, apply, install, build and finish
  // are 1 to 6, so undo is 7. A call added above changes it.
  EXPECT_EQ(undone.dump(), R"({"id":7,"ok":null})");
  // Newest first: the undo is a commit on top of the update, which stays in the history. "Before
  // theme update" is the commit that took in the user's open edit.
  EXPECT_EQ(repos.sh(site, "git log --format=%s"),
            "Undo the Fenwa 1.1.0 update\nUpdate Fenwa to 1.1.0\nBefore theme update\nsite\nfirst\n");
  // The file returns to the user's edited text, not to the "one" of the site commit.
  EXPECT_EQ(read_file(site / "src/a.ts"), "one mine\ntwo\nthree\nfour\nfive\n");
  EXPECT_EQ(read_file(site / "pnpm-lock.yaml"), "lock1\n");
  EXPECT_EQ(read_file(site / "package.json"), R"({"name":"site","version":"1.0.0"})");
  EXPECT_FALSE(std::filesystem::exists(site / "src/new.ts"));
  // Only the build's output is left, untracked; every tracked file matches the last commit.
  EXPECT_EQ(repos.sh(site, "git status --porcelain"), "?? dist/\n");
  // The downloaded release stays in the config folder after the undo.
  EXPECT_TRUE(std::filesystem::exists(config / "theme-releases/fenwa-1.1.0.zip"));
}

TEST_F(ThemeStdioFlow, AKilledHostLeavesNoStepRunning) {
  StdioHost host(host_args(), host_env(/*sleeping=*/true));
  ASSERT_TRUE(host.call("list_vault", {{"path", site.string()}}).contains("ok"));
  // Sent without waiting for an answer, since the step sleeps for 120 seconds and the host is
  // killed before it could reply.
  host.send("theme_run", {{"root", site.string()}, {"packageManager", "pnpm"}, {"step", "install"}}, 99);
  std::string pid;
  // Waits up to 200 x 50 ms = 10 seconds for the step to write its pid.
  for (int i = 0; i < 200 && (pid = read_file(bin / "pid")).empty(); ++i) ::usleep(50000);
  ASSERT_FALSE(pid.empty());
  const pid_t group = std::stoi(pid);
  // Without a live group here, the last check would pass even if no step had ever run.
  EXPECT_GT(testing::live_group_members(group), 0);
  // SIGKILL cannot be caught, so the host gets no chance to stop the step itself; something
  // outside its process has to.
  ASSERT_EQ(::kill(host.pid(), SIGKILL), 0);
  // The group ends some time after the host does, so this does not count its members at once.
  EXPECT_TRUE(testing::group_ends(group));
}

}  // namespace
}  // namespace wexa
