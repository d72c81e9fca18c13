/*
 * Runs git_remote_status against real repositories: a, whose status is asked, and b, which pushes
 * commits that a has not seen. The fetched flag and the behind count together show whether a fetch
 * took place, because b's commit becomes visible in a only through one. Two tests point origin at
 * a local HTTP server, one that refuses access and one that never answers, to show that the fetch
 * gives up without losing the rest of the status.
 */
#include "git/remote_status.h"

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "git/runner.h"
#include "tests/support/git_repos.h"
#include "tests/support/http_server.h"
#include "tests/support/process_group.h"

namespace wexa {
namespace {

using testing::GitRepos;
using testing::group_of_process_with;
using testing::HttpServer;

RemoteStatus remote_status(const std::filesystem::path& root, bool fetch) {
  auto status = git_remote_status(root.string(), fetch);
  EXPECT_TRUE(status) << status.error();
  return status.value_or(RemoteStatus{});
}

void push_from_b(const GitRepos& repos) {
  repos.sh(repos.b(), "printf 'b\\n' > b.md && git add b.md && git commit -qm b && git push -q 2>/dev/null");
}

// The first status does not fetch, so behind stays 0 although b has already pushed. The empty
// local commit then makes the histories diverge, and the fetching status has to find one commit on
// each side.
TEST(GitRemoteStatus, FetchesAndCounts) {
  GitRepos repos;
  push_from_b(repos);
  auto stale = remote_status(repos.a(), false);
  EXPECT_EQ(remote_status_json(stale).dump(),
            R"({"branch":"main","upstream":"origin/main","ahead":0,"behind":0,"fetched":false})");
  repos.sh(repos.a(), "git commit -q --allow-empty -m local");
  auto fresh = remote_status(repos.a(), true);
  EXPECT_TRUE(fresh.fetched);
  EXPECT_EQ(fresh.ahead, 1);
  EXPECT_EQ(fresh.behind, 1);
}

TEST(GitRemoteStatus, AnswersNeutrallyWhereThereIsNothingToFetch) {
  GitRepos repos;
  const auto a = repos.a();
  repos.sh(a, "git checkout -q --detach");
  auto detached = remote_status(a, true);
  EXPECT_EQ(remote_status_json(detached).dump(),
            R"({"branch":"","upstream":"","ahead":0,"behind":0,"fetched":false})");

  // feature tracks the local branch main, so its configured remote is "." and nothing is fetched.
  // It is created before the commit on main, which puts it exactly one behind.
  repos.sh(a, "git checkout -q main && git branch -q --track feature main && git commit -q --allow-empty -m m && "
              "git checkout -q feature");
  auto local = remote_status(a, true);
  EXPECT_EQ(local.branch, "feature");
  EXPECT_EQ(local.upstream, "main");
  EXPECT_EQ(local.behind, 1);
  EXPECT_FALSE(local.fetched);

  // C has a branch but no remote, so the status stops after the branch name.
  repos.sh(repos.tmp().path(), "git init -q C && cd C && git commit -q --allow-empty -m c");
  auto lonely = remote_status(repos.tmp() / "C", true);
  EXPECT_EQ(remote_status_json(lonely).dump(),
            R"({"branch":"main","upstream":"","ahead":0,"behind":0,"fetched":false})");

  repos.tmp().mkdir("plain");
  EXPECT_EQ(git_remote_status((repos.tmp() / "plain").string(), true).error(), "not a git repository");
  // With git hidden the very first question fails, which gives the same error as a folder without
  // a repository.
  repos.hide_git();
  EXPECT_EQ(git_remote_status(a.string(), true).error(), "not a git repository");
}

TEST(GitRemoteStatus, SkipsTheFetchWhileTheLockIsHeld) {
  GitRepos repos;
  push_from_b(repos);
  // The lock is taken before the status starts on another thread and kept until its answer is in,
  // so the answer must have come without the lock.
  std::unique_lock held(git_lock());
  auto answer = std::async(std::launch::async, [&] { return remote_status(repos.a(), true); });
  // A wait here would be a deadlock, not a slow answer.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  auto status = answer.get();
  EXPECT_FALSE(status.fetched);
  EXPECT_EQ(status.behind, 0);
  held.unlock();
  // The same call now fetches and sees b's commit, which shows that the held lock alone kept the
  // first answer at 0.
  EXPECT_EQ(remote_status(repos.a(), true).behind, 1);
}

TEST(GitRemoteStatus, ARemoteThatWantsAPasswordGivesNoPrompt) {
  GitRepos repos;
  HttpServer server;
  server.route("GET", "/site.git/info/refs",
               HttpServer::Reply{401, "no", "text/plain", {{"WWW-Authenticate", "Basic realm=\"git\""}}});
  repos.sh(repos.a(), "git remote set-url origin " + server.url("/site.git"));
  auto status = remote_status(repos.a(), true);
  EXPECT_FALSE(status.fetched);
  EXPECT_EQ(status.upstream, "origin/main");
  // A fetch that never started would give fetched false as well; the recorded request proves that
  // it reached the server and was turned away there.
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests()[0].path, "/site.git/info/refs");
}

TEST(GitRemoteStatus, AFetchThatHangsIsKilledWithItsGroup) {
  // Any limit proves the kill; two seconds give the watcher (a look every 50 ms) dozens of
  // chances to see the fetch's group on a loaded machine, where the real 20 s would only wait.
  struct ShortLimit {
    ShortLimit() { set_quiet_fetch_limit_for_tests(std::chrono::seconds(2)); }
    // Zero puts the normal limit back, and the destructor does so even when an ASSERT leaves the
    // test early.
    ~ShortLimit() { set_quiet_fetch_limit_for_tests(std::chrono::milliseconds(0)); }
  } short_limit;
  GitRepos repos;
  HttpServer server;
  server.hold("GET", "/silent.git/info/refs");
  const auto url = server.url("/silent.git");
  repos.sh(repos.a(), "git remote set-url origin " + url);
  std::atomic<bool> done = false;
  std::atomic<pid_t> group = 0;
  // The watcher looks for a process with this server's URL while the main thread is blocked in the
  // status call. Both variables are atomic because the two threads share them.
  std::thread watcher([&] {
    while (!done && group == 0) {
      group = group_of_process_with(url);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  auto status = remote_status(repos.a(), true);
  // Set before the join: if no group was ever found, the watcher's loop ends only through this
  // flag.
  done = true;
  watcher.join();
  EXPECT_FALSE(status.fetched);
  EXPECT_EQ(status.upstream, "origin/main");
  ASSERT_NE(group.load(), 0) << "the fetch was never seen running";
  EXPECT_TRUE(testing::group_ends(group));
  EXPECT_EQ(group_of_process_with(url), 0);
}

}  // namespace
}  // namespace wexa
