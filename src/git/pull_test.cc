/*
 * Drives git_pull with real git on two clones, A and B, of one remote: B publishes, A pulls, and
 * the report is checked together with the state git is left in. Each test builds its own GitRepos,
 * but the steps within a test build on each other, so their order matters. Failures that real git
 * rarely gives are forced with a shim, a silent ssh command, a closed port or a small HTTP server.
 * Messages are mostly compared whole, so changing a sentence in the pull code means changing it
 * here.
 */
#include "git/pull.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "git/repo_state.h"
#include "git/runner.h"
#include "shell/path_keys.h"
#include "tests/support/git_repos.h"
#include "tests/support/http_server.h"

namespace wexa {
namespace {

using testing::GitRepos;

// Uses EXPECT because a function that returns a value cannot ASSERT. After an error it hands back
// an empty report, so the caller's checks fail on an empty outcome instead of reading a missing
// value.
PullReport pull(const std::filesystem::path& root) {
  auto report = git_pull(root.string());
  EXPECT_TRUE(report) << report.error();
  return report.value_or(PullReport{});
}

std::string head_of(const GitRepos& repos, const std::filesystem::path& dir) {
  return repos.sh(dir, "git rev-parse HEAD");
}

// B publishes `count` commits that add files <name>1.md, <name>2.md ...
void remote_commits(const GitRepos& repos, int count, const std::string& name = "b") {
  // Each file gets its own commit, so `count` is also the number of commits A is behind: 2 gives
  // b1.md and b2.md in two commits. The push needs B to hold everything on the remote, so B must
  // pull first if A has published in between.
  repos.sh(repos.b(), "for i in $(seq " + std::to_string(count) + "); do printf 'b\\n' > " + name + "$i.md && git add " +
                          name + "$i.md && git commit -qm " + name + "$i; done && git push -q 2>/dev/null");
}

// Gives a port on which nothing listens. Binding with port 0 lets the system pick a free one,
// getsockname reads which, and closing the socket makes a later connection to it fail at once.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST(UntrackedBlockingPaths, ReadsTheListAfterGitsSentence) {
  // Mixes what the reader has to accept: both line endings, a tab or four spaces as indent, a
  // space inside a path, spaces after one, and a second sentence in mid-list. The unindented
  // "Please" line ends the list, so not-this.md stays out although it is indented.
  const std::string text =
      "Updating 1..2\r\n"
      "error: The following untracked working tree files would be overwritten by merge:\r\n"
      "\tnotes/a b.md\n"
      "    other.md  \n"
      "error: The following untracked working tree files would be overwritten by checkout:\n"
      "\tthird.md\n"
      "Please move or remove them before you merge.\n"
      "\tnot-this.md\n";
  EXPECT_EQ(untracked_blocking_paths(text), (std::vector<std::string>{"notes/a b.md", "other.md", "third.md"}));
  // An indented line counts only after git's sentence.
  EXPECT_TRUE(untracked_blocking_paths("error: something\n\tx.md\n").empty());
  // The line of a tab, a space and nothing more is blank once trimmed and ends the list, so x.md
  // is not read.
  EXPECT_EQ(untracked_blocking_paths("untracked working tree files would be overwritten\n\t \n\tx.md"),
            std::vector<std::string>{});
}

TEST(GitPull, StopsBeforeTouchingAnythingWhenItCannotPull) {
  GitRepos repos;
  const auto a = repos.a();
  auto plain = pull(repos.tmp().mkdir("plain"));
  EXPECT_EQ(plain.outcome, "failed");
  EXPECT_EQ(plain.message, "This folder is not a git repository, so there is nothing to pull.");
  // Still empty, because the run ends before the branch is asked for.
  EXPECT_EQ(plain.branch, "");

  // The bare folder is enough to look like a rebase in progress; no real one has to be started.
  repos.sh(a, "mkdir .git/rebase-merge");
  auto busy = pull(a);
  EXPECT_EQ(busy.outcome, "busy");
  EXPECT_EQ(busy.message, "Git is in the middle of a rebase in this repository. Finish it or abort it in a terminal, "
                          "then pull again. Wexa left it alone.");
  // The folder has to go first: an operation in progress is answered before a detached HEAD, and
  // would hide it.
  repos.sh(a, "rmdir .git/rebase-merge && git checkout -q --detach");
  auto detached = pull(a);
  EXPECT_EQ(detached.outcome, "detached");
  EXPECT_FALSE(detached.ok);
  EXPECT_EQ(detached.message, "This repository is not on a branch (a detached HEAD), so there is no branch to pull "
                              "into. Check out a branch in a terminal first.");

  repos.sh(repos.tmp().path(), "git init -q C && cd C && git commit -q --allow-empty -m c");
  auto lonely = pull(repos.tmp() / "C");
  EXPECT_EQ(lonely.outcome, "no-remote");
  // The branch is read before the remotes, so even this early answer names it.
  EXPECT_EQ(lonely.branch, "main");
  EXPECT_EQ(lonely.message, "This repository has no remote, so there is nowhere to pull from.");
  // Refused while the path is resolved, so it comes back as an error and not as a report.
  EXPECT_EQ(git_pull("/").error(), "That location is outside the open project.");
}

// The `:` at the end of the ssh command takes the host arguments git appends and ignores them, so
// what runs is a plain sleep of ten minutes.
TEST(GitPull, ATransportThatNeverEndsIsStoppedAtTheLimitAndFreesTheLock) {
  GitRepos repos;
  const auto a = repos.a();
  // The repository's own configuration names an SSH program that never answers.
  repos.sh(a, "git remote set-url origin ssh://git.invalid/site.git && git config core.sshCommand 'sleep 600; :'");
  set_git_run_limit_for_tests(std::chrono::milliseconds(1500));
  const auto started = std::chrono::steady_clock::now();
  auto report = git_pull(a.string());
  // Reset as soon as the pull returns and before the first check, so the short limit covers this
  // one call.
  set_git_run_limit_for_tests(std::chrono::milliseconds(0));
  const auto took = std::chrono::steady_clock::now() - started;
  // The stop may arrive as the report's message or as the error; either will do as long as it
  // carries the sentence.
  const std::string said = report ? report->message : report.error();
  // The limit of 1500 ms is told in whole seconds, hence "1 second".
  EXPECT_NE(said.find("Git did not finish within 1 second, so Wexa stopped it."), std::string::npos) << said;
  // Far above the limit, to allow for a slow machine, and far below the 600 seconds of the sleep,
  // so passing means the pull did not wait for it.
  EXPECT_LT(took, std::chrono::seconds(30));
  // try_to_lock returns at once either way, so a lock left held shows as a failed check and not as
  // a hanging test.
  std::unique_lock free(git_lock(), std::try_to_lock);
  EXPECT_TRUE(free.owns_lock());
  // The pattern is kept from matching the shell that looks for it.
  EXPECT_EQ(repos.sh_any(a, "pgrep -f 'sleep 60[0]' >/dev/null && echo running || echo gone"), "gone\n");
}

TEST(GitPull, WaitingChoicesAnswerResolving) {
  GitRepos repos;
  const auto a = repos.a();
  // The marker alone is enough for "resolving": no file is unmerged here, so the list of files is
  // empty.
  ASSERT_TRUE(write_pull_marker(a, Marker{std::string(40, 'a'), std::nullopt, "origin/main"}));
  auto recorded = pull(a);
  EXPECT_EQ(recorded.outcome, "resolving");
  EXPECT_EQ(recorded.message, "The last pull is waiting for you to choose between versions. Finish or cancel it first.");
  EXPECT_TRUE(recorded.files.empty());
  // Without this the second half would pass because of the marker and prove nothing about unmerged
  // files.
  remove_pull_marker(a);

  repos.sh(repos.b(), "printf 'b\\n' > a.md && git commit -qam b && git push -q 2>/dev/null");
  repos.sh(a, "printf 'a\\n' > a.md && git commit -qam a && git fetch -q");
  // The merge is meant to stop on a conflict and exit with an error, so it runs through sh_any and
  // not sh.
  repos.sh_any(a, "git merge -q origin/main >/dev/null 2>&1");
  auto unmerged = pull(a);
  EXPECT_EQ(unmerged.outcome, "resolving");
  EXPECT_EQ(unmerged.files, std::vector<std::string>{"a.md"});
}

TEST(GitPull, AdvisesHowToLinkABranchWithoutUpstream) {
  GitRepos repos;
  const auto a = repos.a();
  // The second remote sorts before origin, which shows that origin is preferred by name and not by
  // its place in the list.
  repos.sh(a, "git remote add aaa " + repos.remote_url() + " && git checkout -qb solo");
  auto unpushed = pull(a);
  EXPECT_EQ(unpushed.outcome, "no-upstream");
  EXPECT_EQ(unpushed.message, "The branch solo is not linked to a branch on the remote, so Wexa does not know what "
                              "to pull. Run `git push -u origin solo` once in a terminal in this folder.");
  // Pushed without -u: the branch stays unlinked but now has a tracking ref, so the advice changes
  // from pushing to linking.
  repos.sh(a, "git push -q origin solo 2>/dev/null");
  EXPECT_EQ(pull(a).message, "The branch solo is not linked to a branch on the remote, so Wexa does not know what "
                             "to pull. Run `git branch --set-upstream-to=origin/solo` once in a terminal in this folder.");
  // Now no remote is called exactly origin, and "origin-2" must not pass for it. The advice falls
  // back to the first remote git lists, and pushing is advised again because that one has no
  // tracking ref for solo.
  repos.sh(a, "git remote rename origin zzz && git remote add origin-2 " + repos.remote_url());
  const auto first = repos.sh(a, "git remote | head -n1");
  EXPECT_EQ(pull(a).message, "The branch solo is not linked to a branch on the remote, so Wexa does not know what to "
                             "pull. Run `git push -u " + first.substr(0, first.size() - 1) +
                                 " solo` once in a terminal in this folder.");
}

TEST(GitPull, FetchFailuresAreClassified) {
  GitRepos repos;
  const auto a = repos.a();
  repos.sh(a, "git remote set-url origin file://" + (repos.tmp() / "missing.git").string());
  auto missing = pull(a);
  EXPECT_EQ(missing.outcome, "not-found");
  EXPECT_EQ(missing.message, "The repository at origin was not found, or your git account cannot see it.");
  // The upstream's name comes from the configuration before the fetch, so a failed fetch still
  // reports it.
  EXPECT_EQ(missing.upstream, "origin/main");
  EXPECT_TRUE(missing.log.starts_with("$ git fetch -- origin\n")) << missing.log;

  repos.sh(a, "git remote set-url origin http://127.0.0.1:" + std::to_string(closed_port()) + "/r.git");
  auto offline = pull(a);
  EXPECT_EQ(offline.outcome, "offline") << offline.log;
  EXPECT_EQ(offline.message, "Could not reach origin. Check your internet connection and try again.");

  testing::HttpServer server;
  // A 401 asks for a login and is expected as "auth"; the 403 below refuses outright and is
  // expected as "access".
  server.route("GET", "/locked.git/info/refs",
               testing::HttpServer::Reply{401, "no", "text/plain", {{"WWW-Authenticate", "Basic realm=\"git\""}}});
  server.route("GET", "/private.git/info/refs", testing::HttpServer::Reply{403, "no"});
  repos.sh(a, "git remote set-url origin " + server.url("/locked.git"));
  auto auth = pull(a);
  EXPECT_EQ(auth.outcome, "auth") << auth.log;
  repos.sh(a, "git remote set-url origin " + server.url("/private.git"));
  auto access = pull(a);
  EXPECT_EQ(access.outcome, "access") << access.log;

  // The working address is put back so that the fetch succeeds; only then can the run get as far
  // as finding that the linked branch does not exist.
  repos.sh(a, "git remote set-url origin " + repos.remote_url() + " && git config branch.main.merge refs/heads/nothere");
  auto gone = pull(a);
  EXPECT_EQ(gone.outcome, "gone");
  EXPECT_EQ(gone.message, "origin/nothere no longer exists on the remote, so there is nothing to pull. Nothing changed.");
}

TEST(GitPull, UpToDateAndFastForward) {
  GitRepos repos;
  const auto a = repos.a();
  // Three commits of our own and none to pull: the report says "rebased":3 although nothing was
  // rebased, since the field counts the commits A is ahead.
  repos.sh(a, "for i in 1 2 3; do git commit -q --allow-empty -m l$i; done");
  auto current = pull(a);
  EXPECT_EQ(pull_report_json(current).dump(),
            R"({"outcome":"up-to-date","ok":true,"message":"Already up to date with origin/main.","files":[],)"
            R"("pulled":0,"rebased":3,"carried":false,"changed":[],"branch":"main","upstream":"origin/main",)"
            R"("log":"$ git fetch -- origin\n","renamed":[]})");

  // Going back to origin/main leaves no commits of our own, and the untracked file does not count
  // as an uncommitted change, so the next pull can still fast-forward.
  repos.sh(a, "git reset -q --hard origin/main && printf 'u\\n' > untracked.txt");
  remote_commits(repos, 1);
  auto ff = pull(a);
  EXPECT_EQ(ff.outcome, "fast-forward") << ff.log;
  EXPECT_TRUE(ff.ok);
  EXPECT_EQ(ff.message, "Pulled 1 commit from origin/main.");
  EXPECT_EQ(ff.pulled, 1);
  EXPECT_EQ(ff.rebased, 0);
  EXPECT_EQ(ff.changed, std::vector<std::string>{"b1.md"});
  EXPECT_NE(ff.log.find("$ git merge --ff-only -- refs/remotes/origin/main\n"), std::string::npos) << ff.log;

  // A rename on the remote names both paths as changed and the move itself.
  repos.sh(repos.b(), "git pull -q 2>/dev/null && git mv a.md moved.md && git commit -qm moved && git push -q 2>/dev/null");
  auto moved = pull(a);
  EXPECT_EQ(moved.outcome, "fast-forward") << moved.log;
  EXPECT_EQ(moved.changed, (std::vector<std::string>{"a.md", "moved.md"}));
  EXPECT_EQ(pull_report_json(moved)["renamed"].dump(), R"([{"from":"a.md","to":"moved.md"}])");
}

TEST(GitPull, FollowsALocalUpstreamWithoutFetching) {
  GitRepos repos;
  const auto a = repos.a();
  // feature is created from main before m.md is committed, so it is one commit behind a local
  // upstream whose remote is ".".
  repos.sh(a, "git branch -q --track feature main && printf 'm\\n' > m.md && git add m.md && git commit -qm m && "
              "git checkout -q feature");
  auto local = pull(a);
  EXPECT_EQ(local.outcome, "fast-forward");
  EXPECT_EQ(local.upstream, "main");
  EXPECT_EQ(local.log.find("fetch"), std::string::npos) << local.log;
  EXPECT_EQ(local.changed, std::vector<std::string>{"m.md"});
}

TEST(GitPull, RebasesLocalWorkOnTop) {
  GitRepos repos;
  const auto a = repos.a();
  remote_commits(repos, 2);
  // An edit without any commit of our own: this takes the rebase route for its autostash, and the
  // message has no sentence about unpublished commits.
  repos.sh(a, "printf 'dirty\\n' >> a.md");
  auto carried = pull(a);
  EXPECT_EQ(carried.outcome, "rebase") << carried.log;
  EXPECT_TRUE(carried.carried);
  EXPECT_EQ(carried.message, "Pulled 2 commits from origin/main. Your uncommitted changes were set aside for the pull "
                             "and put back.");
  // The space before M means changed but not staged, just as the edit was before the pull.
  EXPECT_EQ(repos.sh(a, "git status --porcelain --untracked-files=no"), " M a.md\n");

  remote_commits(repos, 1, "c");
  // Turns the edit carried so far into a commit, so the next pull finds one commit ahead and a
  // clean tree.
  repos.sh(a, "git commit -qam mine");
  auto one = pull(a);
  EXPECT_EQ(one.outcome, "rebase");
  EXPECT_EQ(one.rebased, 1);
  EXPECT_EQ(one.message, "Pulled 1 commit from origin/main. Your 1 commit not yet published now sits on top of them.");

  remote_commits(repos, 1, "d");
  repos.sh(a, "git commit -q --allow-empty -m second");
  auto two = pull(a);
  EXPECT_EQ(two.message, "Pulled 1 commit from origin/main. Your 2 commits not yet published now sit on top of them.");
  // Newest first: both of our commits sit above d1, and the empty one survived the rebase.
  EXPECT_EQ(repos.sh(a, "git log --format=%s -3"), "second\nmine\nd1\n");
}

// Both sides add the same key, lines apart: git merges them without a conflict, and the note
// then holds the key twice. The pull names it; a note changed that still reads is not named.
TEST(GitPull, NamesThePulledNotesWhoseFrontMatterNoLongerReads) {
  GitRepos repos;
  const auto a = repos.a();
  const std::string base = "---\ntitle: T\ndescription: D\ntags: [x]\ndate: 2024-01-01\ndraft: false\n---\nbody\n";
  // The `--` is needed because the text begins with dashes, which printf would otherwise read as
  // an option.
  repos.sh(a, "mkdir -p blog && printf -- '" + base + "' > blog/post.md && printf -- '" + base +
                  "' > blog/other.md && git add blog && git commit -qm posts && git push -q 2>/dev/null");
  repos.sh(repos.b(), "git pull -q 2>/dev/null && sed -i 's/^draft: false$/draft: false\\nauthor: B/' blog/post.md && "
                      "sed -i 's/^title: T$/title: Other/' blog/other.md && git commit -qam theirs && git push -q 2>/dev/null");
  repos.sh(a, "sed -i 's/^title: T$/title: T\\nauthor: A/' blog/post.md && git commit -qam mine");
  auto merged = pull(a);
  ASSERT_EQ(merged.outcome, "rebase") << merged.log;
  // Makes sure the merge really left the key twice; otherwise the check of "unreadable" would rest
  // on nothing.
  EXPECT_EQ(repos.sh(a, "grep -c '^author:' blog/post.md"), "2\n");
  EXPECT_EQ(merged.changed, (std::vector<std::string>{"blog/other.md", "blog/post.md"}));
  EXPECT_EQ(pull_report_json(merged)["unreadable"].dump(), R"(["blog/post.md"])");
  EXPECT_EQ(merged.message, "Pulled 1 commit from origin/main. Your 1 commit not yet published now sits on top of them.");
}

TEST(GitPull, MergesWhenLocalCommitsHoldAMerge) {
  GitRepos repos;
  const auto a = repos.a();
  remote_commits(repos, 1);
  // --no-ff forces a merge commit. Without it main would simply move forward to side, and the pull
  // would take the rebase route.
  repos.sh(a, "git checkout -qb side && printf 's\\n' > s.md && git add s.md && git commit -qm s && "
              "git checkout -q main && git merge -q --no-ff --no-edit side");
  auto merged = pull(a);
  // The outcome is "rebase" on the merge route as well, so the log is what shows which command
  // ran.
  EXPECT_EQ(merged.outcome, "rebase") << merged.log;
  EXPECT_NE(merged.log.find("$ git merge --autostash --no-edit -- refs/remotes/origin/main"), std::string::npos);
  // The line holds the commit and its parents, so three words mean that HEAD has two parents and
  // the merge was kept.
  EXPECT_EQ(repos.sh(a, "git rev-list --parents -n1 HEAD | wc -w | tr -d ' '"), "3\n");
}

TEST(GitPull, UntrackedFileInTheWay) {
  GitRepos repos;
  remote_commits(repos, 1);
  // A has no commits or tracked changes of its own, so this meets the fast-forward and git's
  // refusal to overwrite b1.md.
  repos.sh(repos.a(), "printf 'mine\\n' > b1.md");
  const auto before = head_of(repos, repos.a());
  auto blocked = pull(repos.a());
  EXPECT_EQ(blocked.outcome, "untracked") << blocked.log;
  EXPECT_EQ(blocked.files, std::vector<std::string>{"b1.md"});
  EXPECT_EQ(blocked.message, "The remote adds b1.md, and this computer already has a file there that git is not "
                             "tracking. Nothing was pulled. Move or rename that file, then pull again.");
  EXPECT_EQ(head_of(repos, repos.a()), before);
}

// Both sides commit a different a.md, so the rebase stops in the middle and has to be aborted.
void conflicting_commits(const GitRepos& repos) {
  repos.sh(repos.b(), "printf 'from b\\n' > a.md && git commit -qam b && git push -q 2>/dev/null");
  repos.sh(repos.a(), "printf 'from a\\n' > a.md && git commit -qam a");
}

TEST(GitPull, ConflictsPutTheBranchBack) {
  GitRepos repos;
  conflicting_commits(repos);
  const auto before = head_of(repos, repos.a());
  auto report = pull(repos.a());
  EXPECT_EQ(report.outcome, "conflict") << report.log;
  EXPECT_EQ(report.files, std::vector<std::string>{"a.md"});
  EXPECT_EQ(report.message, "a.md changed both on this computer and on the remote, so Wexa stopped and put "
                            "everything back. Nothing was pulled, and your work is exactly as it was.");
  EXPECT_EQ(head_of(repos, repos.a()), before);
  // The unmoved HEAD alone would not show this: a rebase left open would make the next pull answer
  // "busy".
  EXPECT_EQ(detect_git_operation(repos.a()), std::nullopt);
  EXPECT_NE(report.log.find("$ git rebase --abort\n"), std::string::npos) << report.log;
}

// Like conflicting_commits, but A's edit stays uncommitted. The rebase itself then succeeds, and
// the clash comes only when git puts the autostash back.
void overlapping_edit(const GitRepos& repos) {
  repos.sh(repos.b(), "printf 'from b\\n' > a.md && git commit -qam b && git push -q 2>/dev/null");
  repos.sh(repos.a(), "printf 'from a\\n' > a.md");
}

TEST(GitPull, OverlappingEditsAreRestoredExactly) {
  GitRepos repos;
  overlapping_edit(repos);
  const auto before = head_of(repos, repos.a());
  auto report = pull(repos.a());
  EXPECT_EQ(report.outcome, "overlap") << report.log;
  EXPECT_EQ(report.files, std::vector<std::string>{"a.md"});
  EXPECT_EQ(report.message, "Your uncommitted changes to a.md overlap with changes on the remote, so Wexa put "
                            "everything back. Nothing was pulled, and your work is exactly as it was. Git also kept a "
                            "copy of your uncommitted changes in its stash, as \"autostash\"; `git stash list` shows it.");
  // The branch did move for a moment, but it was put back, so the report must not count anything
  // as pulled.
  EXPECT_EQ(report.pulled, 0);
  EXPECT_TRUE(report.changed.empty());
  EXPECT_EQ(head_of(repos, repos.a()), before);
  EXPECT_EQ(testing::read_file(repos.a() / "a.md"), "from a\n");
  // One entry is left because the work is restored with stash apply, which keeps it; the message
  // tells the user about that copy.
  EXPECT_EQ(repos.sh(repos.a(), "git stash list | wc -l | tr -d ' '"), "1\n");
  // git diff --quiet succeeds only without a difference, so "same" means the tracked files match
  // the stashed work.
  EXPECT_EQ(repos.sh_any(repos.a(), "git diff --quiet refs/stash -- && echo same"), "same\n");
}

TEST(GitPull, WhenGitItselfFailsTheReportSaysWhatToDo) {
  {
    GitRepos repos;
    conflicting_commits(repos);
    // With the abort failing, the repository stays in the middle of the rebase. The report still
    // names a.md, since the files are read before the abort is tried.
    repos.install_shim("rebase --abort");
    auto stuck = pull(repos.a());
    EXPECT_EQ(stuck.outcome, "stuck") << stuck.log;
    EXPECT_EQ(stuck.files, std::vector<std::string>{"a.md"});
    EXPECT_EQ(stuck.message, "The pull stopped on a conflict and Wexa could not undo it. Run `git rebase --abort` in "
                             "a terminal in " + path_display(repos.a()) + " to put everything back.");
  }
  {
    GitRepos repos;
    remote_commits(repos, 1);
    repos.sh(repos.a(), "printf 'dirty\\n' >> a.md");
    // Adds git's conflict sentence to a rebase that leaves no new stash entry, which leads to the
    // answer that points to the commit id in Details.
    repos.install_shim("", "rebase --autostash", "Applying autostash resulted in conflicts.");
    auto kept = pull(repos.a());
    EXPECT_EQ(kept.outcome, "stash-kept") << kept.log;
    EXPECT_EQ(kept.message, "The pull went through, but your uncommitted changes could not be put back on top of it "
                            "and git could not keep them in its stash. Do not publish yet: the commit git created for "
                            "them is named in Details, and `git stash apply <that id>` in a terminal in " +
                                path_display(repos.a()) + " brings them back.");
  }
  {
    GitRepos repos;
    overlapping_edit(repos);
    // Fails both tries, with and without --index, after the branch was already reset. The stash
    // then holds the user's work, so its single entry must still be there at the end.
    repos.install_shim("stash apply");
    auto kept = pull(repos.a());
    EXPECT_EQ(kept.outcome, "stash-kept") << kept.log;
    EXPECT_EQ(kept.files, std::vector<std::string>{"a.md"});
    EXPECT_EQ(kept.message, "Your uncommitted changes to a.md overlap with the pulled ones and could not be put back. "
                            "They are safe in git's stash, as \"autostash\". Do not publish yet: run `git stash pop` in "
                            "a terminal in " + path_display(repos.a()) + " to get them back.");
    EXPECT_EQ(repos.sh(repos.a(), "git stash list | wc -l | tr -d ' '"), "1\n");
  }
  {
    GitRepos repos;
    remote_commits(repos, 1);
    // A failed count must end the pull as "failed" and not be read as zero commits behind, which
    // would be reported as up to date.
    repos.install_shim("rev-list");
    const auto before = head_of(repos, repos.a());
    auto blind = pull(repos.a());
    EXPECT_EQ(blind.outcome, "failed");
    EXPECT_FALSE(blind.ok);
    EXPECT_EQ(blind.message, "Git could not compare this branch with origin/main. Nothing changed.");
    EXPECT_EQ(head_of(repos, repos.a()), before);
  }
}

}  // namespace
}  // namespace wexa
