/*
 * Sends git commands by name with JSON arguments through a real dispatcher and checks the JSON
 * that comes back. This covers the command rows themselves: how arguments are decoded, how reports
 * are turned into answers and how errors reach the caller. The git work runs on a pair of test
 * repositories.
 */
#include <future>

#include <gtest/gtest.h>

#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/git_repos.h"

namespace wexa {
namespace {

class GitCommands : public ::testing::Test {
 protected:
  testing::GitRepos repos;
  App app;
  // Declared after app because members are built in order and the dispatcher is constructed with
  // it.
  Dispatcher dispatcher{git_commands(), app};

  // Waits on the future until the callback delivers the result, so a command that answers from
  // another thread reads like a plain call.
  Result call(std::string_view name, json body) {
    std::promise<Result> answer;
    auto got = answer.get_future();
    EXPECT_TRUE(dispatcher.dispatch(name, std::move(body), [&](Result r) { answer.set_value(std::move(r)); }));
    return got.get();
  }
};

TEST_F(GitCommands, RowsDecodeTheirArgumentsAndAnswerTheReports) {
  const auto a = repos.a().string();
  // A null for the optional content counts as not given.
  auto status = call("git_status", {{"root", a}, {"content", nullptr}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["branch"], "main");
  EXPECT_EQ((*status)["changes"], json::array());

  auto pulled = call("git_pull", {{"root", a}});
  ASSERT_TRUE(pulled) << pulled.error();
  EXPECT_EQ((*pulled)["outcome"], "up-to-date");

  auto remote = call("git_remote_status", {{"root", a}, {"fetch", false}});
  ASSERT_TRUE(remote) << remote.error();
  EXPECT_EQ((*remote)["upstream"], "origin/main");

  // An empty list is not the same as no list: it selects nothing, so the commit step is skipped.
  auto synced = call("git_sync", {{"root", a}, {"message", ""}, {"only", json::array()}});
  ASSERT_TRUE(synced) << synced.error();
  EXPECT_TRUE(synced->get<std::string>().starts_with("[commit] skipped (nothing selected)\n"));

  auto conflicts = call("git_conflicts", {{"root", a}});
  ASSERT_TRUE(conflicts) << conflicts.error();
  EXPECT_EQ(conflicts->dump(), R"({"kind":"none","files":[],"message":"","changed":[],"log":"","renamed":[],"prefix":""})");
  // Paths are git's, from the top of the work tree: a site in a subfolder is told its place.
  repos.sh(repos.a(), "mkdir -p site");
  auto below = call("git_conflicts", {{"root", a + "/site"}});
  ASSERT_TRUE(below) << below.error();
  EXPECT_EQ((*below)["prefix"], "site/");
  // Resolutions sent while no pull is waiting are no error; the answer is the empty state.
  auto finished = call("git_conflicts_finish", {{"root", a}, {"resolutions", {{{"path", "a.md"}, {"side", "mine"}}}}});
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ((*finished)["kind"], "none");

  // A required key that is absent is refused while decoding, and so is a wrong type for an
  // optional one.
  EXPECT_EQ(call("git_remote_status", {{"root", a}}).error(),
            "invalid args `fetch` for command `git_remote_status`: command git_remote_status missing required key fetch");
  EXPECT_EQ(call("git_status", {{"root", a}, {"content", 3}}).error(),
            "invalid args `content` for command `git_status`: invalid type: integer `3`, expected a string");
  // This root decodes well and is refused by the project gate, whose sentence arrives unchanged.
  EXPECT_EQ(call("git_pull", {{"root", "/"}}).error(), "That location is outside the open project.");
}

}  // namespace
}  // namespace wexa
