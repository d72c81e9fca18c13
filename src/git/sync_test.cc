/*
 * Drives git_sync, mostly by direct calls and partly through the command dispatcher, against
 * throwaway repositories: copy A publishes, copy B plays the other computer, and a bare remote
 * sits between them. A case usually prepares A and B with shell commands, publishes from A, then
 * checks the step log or error together with what the remote, HEAD and the index hold. The order
 * of the preparation matters, because B must have pushed before A publishes for a pull to find
 * anything. Error sentences are compared word for word, so a changed wording in git_sync or its
 * helpers must be changed here as well.
 */
#include "git/sync.h"

#include <sys/stat.h>

#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "git/cancel_pull.h"
#include "git/guided_pull.h"
#include "git/pull.h"
#include "git/repo_state.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/git_repos.h"
#include "tests/support/small_disk.h"

namespace wexa {
namespace {

using testing::GitRepos;

// Turns the callback answer into a return value. The get() blocks until the handler has replied,
// which also keeps the app, the dispatcher and the promise captured by reference alive for as long
// as the handler may use them.
Result dispatch(std::string_view name, json body) {
  App app;
  Dispatcher dispatcher(git_commands(), app);
  std::promise<Result> answer;
  auto got = answer.get_future();
  EXPECT_TRUE(dispatcher.dispatch(name, std::move(body), [&](Result r) { answer.set_value(std::move(r)); }));
  return got.get();
}

// Month, day, hour and minute are all single digits at this instant, so a lost zero shows in any
// of them. The seconds are cut, not rounded: 09:05:59 stays 09:05.
TEST(DefaultCommitMessage, UsesZeroPaddedUtc) {
  // 2025-03-03 09:05:59 UTC
  auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1740992759));
  EXPECT_EQ(default_commit_message(at), "Content update 2025-03-03 09:05");
}

TEST(GitSync, BlankMessageCommitsWithTheDefaultAndPushes) {
  GitRepos repos;
  repos.sh(repos.a(), "printf 'two\\n' >> a.md");
  // The default message carries the current minute, which may roll over while git runs. Taking it
  // before and after the publish gives the two texts the commit may have.
  const auto before = default_commit_message(std::chrono::system_clock::now());
  auto log = git_sync(repos.a().string(), " \t", std::nullopt);
  const auto after = default_commit_message(std::chrono::system_clock::now());
  ASSERT_TRUE(log) << log.error();
  auto subject = repos.sh(repos.remote(), "git log -1 --format=%s main");
  EXPECT_TRUE(subject == before + "\n" || subject == after + "\n") << subject;
  EXPECT_TRUE(std::regex_search(*log, std::regex(R"(^\[commit\] \[main [0-9a-f]+\] Content update)"))) << *log;
  EXPECT_NE(log->find("\n[pull] "), std::string::npos) << *log;
  EXPECT_NE(log->find("\n[push] "), std::string::npos) << *log;
  // A successful `git add -A` prints nothing, and a silent step gets no log entry. That is also
  // why the commit entry can be expected at the very start of the log.
  EXPECT_EQ(log->find("[add]"), std::string::npos) << *log;
  // A message with text keeps its blanks.
  repos.sh(repos.a(), "printf 'three\\n' >> a.md");
  ASSERT_TRUE(git_sync(repos.a().string(), " spaced ", std::nullopt));
  // git_sync trims the message just to decide whether it is blank and hands the original to git.
  // The leading blank therefore survives, while the trailing one falls to git's own message
  // cleanup.
  EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%B main"), " spaced\n\n");
}

TEST(GitSync, SkipsTheCommitWhenNothingIsChosenOrStaged) {
  GitRepos repos;
  // B pushes ahead of A so that the pull has something to fetch. b.md turning up in A then proves
  // that a skipped commit does not end the publish.
  repos.sh(repos.b(), "printf 'b\\n' > b.md && git add b.md && git commit -qm b && git push -q 2>/dev/null");
  auto nothing = git_sync(repos.a().string(), "m", std::nullopt);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_TRUE(nothing->starts_with("[commit] skipped (nothing staged)\n[pull] ")) << *nothing;
  EXPECT_TRUE(std::filesystem::exists(repos.a() / "b.md"));

  repos.sh(repos.b(), "printf 'c\\n' > c.md && git add c.md && git commit -qm c && git push -q 2>/dev/null");
  repos.sh(repos.a(), "printf 'edit\\n' >> a.md");
  // An empty list is not the same as no list: std::nullopt publishes every change, an empty vector
  // commits nothing and goes on to pull and push.
  auto selected = git_sync(repos.a().string(), "m", std::vector<std::string>{});
  ASSERT_TRUE(selected) << selected.error();
  EXPECT_TRUE(selected->starts_with("[commit] skipped (nothing selected)\n[pull] ")) << *selected;
  EXPECT_TRUE(std::filesystem::exists(repos.a() / "c.md"));
  // A rebase refuses to start on a dirty work tree, so this edit gets through the pull because of
  // --autostash. It must come back as an unstaged change, as it was before.
  EXPECT_EQ(repos.sh(repos.a(), "git diff --name-only"), "a.md\n");
  EXPECT_EQ(repos.sh(repos.a(), "git diff --cached --name-only"), "");
}

TEST(GitSync, CommitsExactlyTheChosenPaths) {
  GitRepos repos;
  // Read as a pattern, a*.md would match all three files. Just the file that really bears that
  // name may be committed, which needs the literal pathspecs in both the add and the commit of
  // commit_paths.
  repos.sh(repos.a(), "printf 'x\\n' > 'a*.md' && printf 'x\\n' > ab.md && printf 'edit\\n' >> a.md");
  auto log = git_sync(repos.a().string(), "chosen", std::vector<std::string>{"a*.md"});
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(repos.sh(repos.remote(), "git show --name-only --format= main"), "a*.md\n");
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), " M a.md\n?? ab.md\n");

  // A site in a subfolder still names repository-relative paths.
  repos.sh(repos.a(), "mkdir -p site/src/content && printf 'x\\n' > site/src/content/a.md && "
                      "printf 'y\\n' > site/other.md");
  // The root is A/site while the path counts from A. commit_paths asks git for the steps up, gets
  // "../", and runs in A; from A/site the same path would point at site/site/src/content/a.md.
  auto sub = git_sync((repos.a() / "site").string(), "site", std::vector<std::string>{"site/src/content/a.md"});
  ASSERT_TRUE(sub) << sub.error();
  EXPECT_EQ(repos.sh(repos.remote(), "git show --name-only --format= main"), "site/src/content/a.md\n");

  // Nothing left to commit among the chosen paths is the commit step's failure.
  auto again = git_sync(repos.a().string(), "again", std::vector<std::string>{"site/src/content/a.md"});
  // Adding an unchanged path succeeds, but `git commit` exits non-zero when it has nothing to
  // record. Named paths without changes are thus an error, unlike an empty selection, which is
  // skipped.
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().starts_with("commit failed:\n")) << again.error();
}

TEST(GitSync, ConflictingPullPutsEverythingBackAndKeepsTheCommit) {
  GitRepos repos;
  // Both sides rewrite the same line of a.md, and B's version reaches the remote first. A's commit
  // then cannot be replayed on top of it, and the rebase stops with a.md unmerged.
  repos.sh(repos.b(), "printf 'from b\\n' > a.md && git commit -qam b && git push -q 2>/dev/null");
  repos.sh(repos.a(), "printf 'from a\\n' > a.md");
  auto result = git_sync(repos.a().string(), "mine", std::nullopt);
  ASSERT_FALSE(result);
  const std::string lead =
      "a.md changed both on this computer and on the remote, so Wexa stopped the pull and put everything back. "
      "Nothing was published, and anything just committed stays committed on this computer. Pull, then Choose "
      "versions, to settle it.\n\npull failed:\n";
  EXPECT_TRUE(result.error().starts_with(lead)) << result.error();
  // No operation left means the abort ran. The file name in the message had to be read before
  // that, since the abort clears the unmerged entries it comes from.
  EXPECT_EQ(detect_git_operation(repos.a()), std::nullopt);
  // The commit is made before the pull, so aborting the rebase returns the branch to "mine" with a
  // clean tree, and the remote still ends at B's commit.
  EXPECT_EQ(repos.sh(repos.a(), "git log -1 --format=%s"), "mine\n");
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), "");
  EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%s main"), "b\n");
}

TEST(GitSync, RefusesWhileAPullWaits) {
  GitRepos repos;
  repos.sh(repos.a(), "printf 'edit\\n' >> a.md");
  const auto head = repos.sh(repos.a(), "git rev-parse HEAD");
  // The marker alone makes a pull count as waiting; no real merge is needed. substr(0, 40) takes
  // the hash without the newline that rev-parse prints after it.
  ASSERT_TRUE(write_pull_marker(repos.a(), Marker{head.substr(0, 40), std::nullopt, "origin/main"}));
  EXPECT_EQ(git_sync(repos.a().string(), "m", std::nullopt).error(),
            "A pull is waiting for you to choose between versions. Finish or cancel it in Pull first, then publish.");
  EXPECT_EQ(repos.sh(repos.a(), "git rev-parse HEAD"), head);
  // The waiting pull is checked ahead of any staging, so the edit is still unstaged here.
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), " M a.md\n");
}

TEST(GitSync, StepFailuresCarryGitsText) {
  GitRepos repos;
  repos.sh(repos.a(), "printf 'edit\\n' >> a.md");
  repos.install_shim("push");
  auto result = git_sync(repos.a().string(), "kept", std::nullopt);
  // The commit and the pull have passed by the time the push is refused. That is why the sentence
  // says the change is committed, with the text of the failed step after the empty line.
  EXPECT_EQ(result.error(),
            "Git could not push to origin, so nothing was published. Your change is committed on this computer and "
            "not yet published.\n\npush failed:\nshim: refused");
  EXPECT_EQ(repos.sh(repos.a(), "git log -1 --format=%s"), "kept\n");
}

TEST(GitSync, APublishOrPullWhileGitHangsIsAnsweredAtOnce) {
  GitRepos repos;
  // The push hangs until the test lets it go on.
  auto hook = repos.tmp().write("A/.git/hooks/pre-push",
                                "#!/bin/sh\ntouch .git/hook-started\nwhile [ ! -e .git/go-on ]; do sleep 0.05; done\n");
  ::chmod(hook.c_str(), 0755);
  repos.sh(repos.a(), "printf 'x\\n' > x.md");
  auto first = std::async(std::launch::async, [&] { return git_sync(repos.a().string(), "x", std::nullopt); });
  // The hook's file appears once the first publish is inside its push, and so holds the git lock.
  // Starting the other commands earlier could let one of them take the lock first.
  while (!std::filesystem::exists(repos.a() / ".git" / "hook-started")) {
    // The wait doubles as the pause between polls. A publish that ends before its hook has started
    // would otherwise leave this loop turning forever.
    ASSERT_NE(first.wait_for(std::chrono::milliseconds(20)), std::future_status::ready) << first.get().error();
  }
  // Written after the first publish made its commit, since the push is its last step. y.md must
  // therefore stay out of that commit and still be untracked at the end.
  repos.sh(repos.a(), "printf 'y\\n' > y.md");
  const std::string busy =
      "Wexa is still running git for another publish, pull or theme update, so this one did not start. Try again "
      "when that one has finished. ";
  // A foreground command that finds the lock taken is answered straight away. The first part of
  // the sentence is shared, and the caller supplies the last one to say what did not happen.
  EXPECT_EQ(git_sync(repos.a().string(), "y", std::nullopt).error(), busy + "Nothing was committed.");
  EXPECT_EQ(git_pull(repos.a().string()).error(), busy + "Nothing was pulled.");
  EXPECT_EQ(dispatch("git_pull", {{"root", repos.a().string()}}).error(), busy + "Nothing was pulled.");
  EXPECT_EQ(git_conflicts_start(repos.a().string()).error(), busy + "Nothing was pulled.");
  EXPECT_EQ(git_conflicts_cancel(repos.a().string()).error(), busy + "Nothing changed.");
  // Ends the hook's loop, so the first publish can finish its push and release the lock.
  repos.sh(repos.a(), "touch .git/go-on");
  auto done = first.get();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%s main"), "x\n");
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), "?? y.md\n");

  // Behind the remote indicator's fetch, which ends within its own limit, a publish waits.
  std::optional<BackgroundGitLock> fetching(std::in_place);
  // The lock sits in an optional so that reset() can release it in the middle of the test. Without
  // this check, a lock that was never obtained would make the wait below fail for an unclear
  // reason.
  ASSERT_TRUE(fetching->owns_lock());
  auto second = std::async(std::launch::async, [&] { return git_sync(repos.a().string(), "y", std::nullopt); });
  // Still running after 300 ms means that the publish is waiting. Against a foreground command it
  // would have returned the busy sentence by now.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  fetching.reset();
  auto waited = second.get();
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%s main"), "y\n");
}

// With git hidden, a git run can give just one answer, the "failed to run git" sentence. The first
// two calls get other errors, which shows that the argument and folder checks come earlier.
TEST(GitSync, ArgumentAndGateErrorsComeBeforeAnyGitRun) {
  GitRepos repos;
  repos.hide_git();
  EXPECT_EQ(dispatch("git_sync", {{"root", repos.a().string()}, {"message", ""}, {"only", 5}}).error(),
            "invalid args `only` for command `git_sync`: invalid type: integer `5`, expected a sequence");
  EXPECT_EQ(dispatch("git_sync", {{"root", "/"}, {"message", ""}, {"only", nullptr}}).error(),
            "That location is outside the open project.");
  // Leaving out `only` is accepted and publishes every change. The sentence comes from the `git
  // --version` probe in publish_target, without which a git that cannot start would look like a
  // repository with no remote.
  EXPECT_EQ(dispatch("git_sync", {{"root", repos.a().string()}, {"message", ""}}).error(),
            "failed to run git: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace wexa

namespace wexa {
namespace {

TEST(GitSync, NeverStagesOrListsTheAtomicWritesTempFiles) {
  GitRepos repos;
  repos.sh(repos.a(), "mkdir -p blog && printf 't\\n' > .n.md.4242.7.tmp && printf 't\\n' > blog/.p.md.4242.8.tmp && "
                      "printf 'p\\n' > blog/p.md && printf 'user\\n' > .a.md.tmp && printf 'edit\\n' >> a.md");
  auto status = dispatch("git_status", {{"root", repos.a().string()}, {"content", nullptr}});
  ASSERT_TRUE(status) << status.error();
  const std::string listed = status->dump();
  EXPECT_EQ(listed.find(".4242."), std::string::npos) << listed;
  EXPECT_NE(listed.find(".a.md.tmp"), std::string::npos) << listed;

  // A chosen folder does not take its temp file along; a chosen temp alone is nothing to commit.
  auto chosen = git_sync(repos.a().string(), "blog", std::vector<std::string>{"blog", ".n.md.4242.7.tmp"});
  ASSERT_TRUE(chosen) << chosen.error();
  // Two separate rules act here: the temp file named in the list is dropped by commit_paths, and
  // the one inside blog is left out of the add by an exclude pathspec. The commit itself needs no
  // exclude, because it does not pick up untracked files.
  EXPECT_EQ(repos.sh(repos.remote(), "git show --name-only --format= main"), "blog/p.md\n");
  auto only_temp = git_sync(repos.a().string(), "temp", std::vector<std::string>{".n.md.4242.7.tmp"});
  ASSERT_TRUE(only_temp) << only_temp.error();
  // Once the temp file is dropped nothing remains, so this counts as an empty selection. The
  // publish goes on to pull and push and succeeds.
  EXPECT_TRUE(only_temp->starts_with("[commit] skipped (nothing selected)\n")) << *only_temp;

  auto all = git_sync(repos.a().string(), "all", std::nullopt);
  ASSERT_TRUE(all) << all.error();
  // With temp files present, publishing every change takes the branch that feeds ":/" and the
  // excludes on stdin. It must stage the same files as a plain `git add -A`, apart from the temps.
  EXPECT_EQ(repos.sh(repos.remote(), "git ls-tree -r --name-only main"), ".a.md.tmp\na.md\nblog/p.md\n");
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain --untracked-files=all"),
            "?? .n.md.4242.7.tmp\n?? blog/.p.md.4242.8.tmp\n");
}

}  // namespace
}  // namespace wexa

namespace wexa {
namespace {

// Each failure against the real bare remote: the sentence the dialog leads with, git's text
// after an empty line, and what the repository holds afterwards.
TEST(GitSync, FailuresSayWhatHappenedAndRetryCommitsNothingMore) {
  // `committed` tells on which side of the commit the failure falls, and so whether A ends with
  // one commit or two.
  struct Case {
    const char* name;
    const char* setup;  // run in A after its edit
    const char* lead;   // the error's first paragraph
    bool committed;
  };
  // The cases stop at different steps: a missing remote before staging, a missing name at the
  // commit, an unreachable remote at the pull and a refusing hook at the push. useConfigOnly keeps
  // git from making up an identity from the user and host names, which would let the commit
  // through.
  const Case cases[] = {
      {"no remote", "git remote remove origin",
       "This repository has no remote, so there is nowhere to publish to. Nothing was committed.", false},
      {"unreachable", "git remote set-url origin \"$PWD/../nowhere.git\"",
       "The repository at origin was not found, or your git account cannot see it. Your change is committed on "
       "this computer and not yet published.",
       true},
      {"rejected", "printf '#!/bin/sh\\necho no pushes today >&2\\nexit 1\\n' > ../remote.git/hooks/pre-receive && "
                   "chmod +x ../remote.git/hooks/pre-receive",
       "origin refused the push, so nothing was published. Details say why. Your change is committed on this "
       "computer and not yet published.",
       true},
      {"no user name",
       "printf '[init]\\n\\tdefaultBranch = main\\n[user]\\n\\tuseConfigOnly = true\\n' > \"$HOME/.gitconfig\"",
       "Git does not know your name and email yet, so it could not commit. Run `git config --global user.name "
       "\"Your Name\"` and `git config --global user.email \"you@example.com\"` in a terminal, then publish again. "
       "Nothing was committed.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepos repos;
    repos.sh(repos.a(), "printf 'edit\\n' >> a.md");
    repos.sh(repos.a(), c.setup);
    const auto head = repos.sh(repos.a(), "git rev-parse HEAD");
    auto first = git_sync(repos.a().string(), "mine", std::nullopt);
    ASSERT_FALSE(first);
    const auto& error = first.error();
    // Where an error has no details, find returns npos and substr yields the whole text, so the
    // same comparison serves both kinds.
    EXPECT_EQ(error.substr(0, error.find("\n\n")), c.lead) << error;
    // The repositories start with one commit, so 2 is that one plus "mine".
    EXPECT_EQ(repos.sh(repos.a(), "git rev-list --count HEAD"), c.committed ? "2\n" : "1\n");
    EXPECT_EQ(repos.sh(repos.remote(), "git rev-list --count main"), "1\n");
    // Publishing again commits nothing more, and still says where the change is.
    auto again = git_sync(repos.a().string(), "mine", std::nullopt);
    ASSERT_FALSE(again);
    // On the retry nothing is staged and no commit is made. The sentence can still say "committed"
    // because git_sync counts the commits in @{u}..HEAD, here 1, and does not rely on what this
    // call did.
    EXPECT_EQ(again.error().substr(0, again.error().find("\n\n")), c.lead) << again.error();
    EXPECT_EQ(repos.sh(repos.a(), "git rev-list --count HEAD"), c.committed ? "2\n" : "1\n");
    if (!c.committed) {
      EXPECT_EQ(repos.sh(repos.a(), "git rev-parse HEAD"), head);
    }
  }
}

// Off a branch, or in the middle of a merge or rebase, a commit would land where no publish
// can take it: the publish is refused before anything is staged or committed.
TEST(GitSync, RefusesOffABranchOrInAnOperationBeforeCommitting) {
  struct Case {
    const char* name;
    const char* setup;  // run in A, whose a.md then has an edit
    const char* error;
  };
  // A stopped rebase also detaches HEAD. publish_target must look for an operation before it looks
  // for a branch, or the third case would be told to check out a branch in the middle of its
  // rebase.
  const Case cases[] = {
      {"detached HEAD", "git checkout -q --detach",
       "This repository is not on a branch (a detached HEAD), so a commit would belong to no branch and could not "
       "be published. Check out a branch in a terminal first, then publish again. Nothing was committed."},
      {"merge under way",
       "git checkout -q -b side && printf 'side\\n' > s.md && git add s.md && git commit -qm side && "
       "git checkout -q main && git merge -q --no-ff --no-commit side",
       "Git is in the middle of a merge in this repository. Finish it or abort it in a terminal, then publish again. "
       "Nothing was committed."},
      {"rebase stopped to edit",
       "printf 'two\\n' > b.md && git add b.md && git commit -qm two && "
       "GIT_SEQUENCE_EDITOR='sed -i s/^pick/edit/' git rebase -q -i HEAD~1",
       "Git is in the middle of a rebase in this repository. Finish it or abort it in a terminal, then publish "
       "again. Nothing was committed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepos repos;
    repos.sh(repos.a(), c.setup);
    repos.sh(repos.a(), "printf 'edit\\n' >> a.md");
    const auto head = repos.sh(repos.a(), "git rev-parse HEAD");
    // Compared with a snapshot because the merge case already has s.md staged, which the refusal
    // must leave alone.
    const auto status = repos.sh(repos.a(), "git status --porcelain");
    // Both ways of publishing run on the same repository. That works because a refusal changes
    // nothing, so the second round also checks what the first one left behind.
    for (const auto& only : {std::optional<std::vector<std::string>>{}, std::optional<std::vector<std::string>>{{"a.md"}}}) {
      auto answer = git_sync(repos.a().string(), "mine", only);
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.error);
      EXPECT_EQ(repos.sh(repos.a(), "git rev-parse HEAD"), head);
      EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), status);
      EXPECT_EQ(repos.sh(repos.remote(), "git rev-list --count main"), "1\n");
    }
  }
}

TEST(GitSync, ABranchWithoutUpstreamIsPushedAndFollowsItsTwin) {
  GitRepos repos;
  repos.sh(repos.a(), "git checkout -q -b drafts && printf 'draft\\n' > d.md");
  // drafts has no upstream and origin has no branch of that name, so publish_target asks for a new
  // branch. The publish then skips the pull, which would have nothing to bring in.
  auto log = git_sync(repos.a().string(), "draft", std::nullopt);
  ASSERT_TRUE(log) << log.error();
  EXPECT_NE(log->find("[upstream] drafts now follows origin/drafts\n"), std::string::npos) << *log;
  EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%s drafts"), "draft\n");
  EXPECT_EQ(repos.sh(repos.a(), "git rev-parse --abbrev-ref @{u}"), "origin/drafts\n");

  // A branch whose twin exists on the remote is linked to it, then pulled and pushed as usual.
  repos.sh(repos.b(), "git fetch -q && git checkout -q -b drafts origin/drafts && printf 'b\\n' > b.md && "
                      "git add b.md && git commit -qm b && git push -q 2>/dev/null");
  // Unsetting the upstream forces publish_target to choose again. It looks at
  // refs/remotes/origin/drafts in A and does not ask the remote, so the fetch is what makes the
  // twin known.
  repos.sh(repos.a(), "git branch -q --unset-upstream && git fetch -q && printf 'more\\n' >> d.md");
  auto linked = git_sync(repos.a().string(), "more", std::nullopt);
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_NE(linked->find("[upstream] drafts now follows origin/drafts\n"), std::string::npos) << *linked;
  // B's commit lies below A's: the newly linked branch was pulled with a rebase, and "more" was
  // replayed on top of "b" before the push.
  EXPECT_EQ(repos.sh(repos.remote(), "git log -2 --format=%s drafts"), "more\nb\n");
}

}  // namespace
}  // namespace wexa

namespace wexa {
namespace {

// A commit git refuses: the sentence names the cause, git's or the hook's own words follow for
// Details, and the index is as it was before the publish (only what the user staged is staged).
TEST(GitSync, ARefusedCommitSaysWhyAndLeavesTheIndexAsItWas) {
  struct Case {
    const char* name;
    const char* setup;  // run in A
    const char* lead;
    const char* kept;  // in the text after the lead
  };
  // The pre-commit hook writes to stderr and the commit-msg hook to stdout; the words of both must
  // reach the details. The core.hooksPath case has its hook outside .git/hooks, so naming it
  // depends on following that setting.
  const Case cases[] = {
      {"signing without a key", "git config commit.gpgsign true",
       "Git is set to sign every commit (commit.gpgsign), and it could not sign this one, so nothing was committed. "
       "Set up your signing key in a terminal, or turn commit.gpgsign off, then publish again.",
       "failed to sign"},
      {"a failing pre-commit hook",
       "printf '#!/bin/sh\\necho \"title missing in a.md\" >&2\\nexit 1\\n' > .git/hooks/pre-commit && "
       "chmod +x .git/hooks/pre-commit",
       "The pre-commit hook of this repository refused the commit, so nothing was committed. Details show what it "
       "said: fix that, then publish again.",
       "title missing in a.md"},
      {"a failing hook of core.hooksPath",
       "mkdir -p ../hooks && printf '#!/bin/sh\\necho \"message too short\"\\nexit 1\\n' > ../hooks/commit-msg && "
       "chmod +x ../hooks/commit-msg && git config core.hooksPath \"$PWD/../hooks\"",
       "The commit-msg hook of this repository refused the commit, so nothing was committed. Details show what it "
       "said: fix that, then publish again.",
       "message too short"},
      {"no identity",
       "printf '[init]\\n\\tdefaultBranch = main\\n[user]\\n\\tuseConfigOnly = true\\n' > \"$HOME/.gitconfig\"",
       "Git does not know your name and email yet, so it could not commit. Run `git config --global user.name "
       "\"Your Name\"` and `git config --global user.email \"you@example.com\"` in a terminal, then publish again. "
       "Nothing was committed.",
       "commit failed:"},
  };
  for (const auto& c : cases) {
    // The two ways stage by different routes, `add -A` or the add inside commit_paths, and a
    // refused commit has to undo either one.
    for (const auto& only : {std::optional<std::vector<std::string>>{},
                             std::optional<std::vector<std::string>>{{"a.md", "new/n.md"}}}) {
      SCOPED_TRACE(std::string(c.name) + (only ? ", chosen paths" : ", every change"));
      GitRepos repos;
      // The user staged s.md themselves; a.md and the new folder are not staged.
      repos.sh(repos.a(), "printf 's\\n' > s.md && git add s.md && printf 'edit\\n' >> a.md && mkdir new && "
                          "printf 'n\\n' > new/n.md");
      repos.sh(repos.a(), c.setup);
      const auto head = repos.sh(repos.a(), "git rev-parse HEAD");
      const auto before = repos.sh(repos.a(), "git status --porcelain --untracked-files=all");
      // Guards the starting point: one staged file, one unstaged edit and one untracked file. A
      // setup that disturbed these would make the comparison at the end meaningless.
      ASSERT_EQ(before, " M a.md\nA  s.md\n?? new/n.md\n");
      auto answer = git_sync(repos.a().string(), "mine", only);
      ASSERT_FALSE(answer);
      const auto& error = answer.error();
      const auto split = error.find("\n\n");
      EXPECT_EQ(error.substr(0, split), c.lead) << error;
      // The search below starts at this position, so the details must exist. It also keeps a word
      // found in the leading sentence from passing as git's own text.
      ASSERT_NE(split, std::string::npos) << error;
      EXPECT_NE(error.find(c.kept, split), std::string::npos) << error;
      EXPECT_EQ(repos.sh(repos.a(), "git rev-parse HEAD"), head);
      // By the time the commit is refused, a.md and new/n.md have been staged too. Resetting the
      // index to the tree saved before the add unstages both and keeps s.md, which a reset to HEAD
      // would have lost.
      EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain --untracked-files=all"), before);
    }
  }
}

// The branch A followed was deleted on the remote: the publish sends it up again as a new branch.
TEST(GitSync, ABranchGoneFromTheRemoteGoesUpAgainAsANewOne) {
  GitRepos repos;
  repos.sh(repos.a(), "git checkout -q -b drafts && printf 'd\\n' > d.md && git add d.md && git commit -qm d && "
                      "git push -q -u origin drafts 2>/dev/null");
  // A's configuration still names origin/drafts as upstream, so publish_target sees an ordinary
  // linked branch. The loss comes to light at the pull, whose error text git_sync searches for the
  // missing ref.
  repos.sh(repos.b(), "git push -q origin --delete drafts 2>/dev/null");
  // `true` does nothing and leaves A's stale origin/drafts in place, while the pruning fetch
  // removes it. Both states must end in the same new push.
  for (const char* fetched : {"true", "git fetch -q --prune"}) {
    SCOPED_TRACE(fetched);
    repos.sh(repos.a(), fetched);
    repos.sh(repos.a(), std::string("printf 'more\\n' >> d.md"));
    auto log = git_sync(repos.a().string(), "more", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_NE(log->find("[upstream] drafts was gone from the remote, so it went up again as origin/drafts\n"),
              std::string::npos)
        << *log;
    EXPECT_EQ(repos.sh(repos.remote(), "git log -1 --format=%s drafts"), "more\n");
    EXPECT_EQ(repos.sh(repos.a(), "git rev-parse --abbrev-ref @{u}"), "origin/drafts\n");
    EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain"), "");
    // The publish has just created the branch again, so it is deleted once more to give the next
    // round the same start.
    repos.sh(repos.b(), "git push -q origin --delete drafts 2>/dev/null");
  }
}

}  // namespace
}  // namespace wexa

namespace wexa {
namespace {

TEST(GitSync, AFullDiskDuringTheAddSaysSoAndStagesNothing) {
  testing::SmallDisk disk;
  ASSERT_TRUE(disk.mounted()) << "mounting a small file system needs root";
  GitRepos repos;
  // The repository's objects live on the small disk; the work tree does not.
  repos.sh(repos.a(), "cp -a .git/objects '" + disk.path().string() + "/objects' && rm -rf .git/objects && ln -s '" +
                          disk.path().string() + "/objects' .git/objects");
  // Random bytes do not compress, so the object for big.bin needs about its full 200000 bytes and
  // cannot slip into a little leftover space.
  repos.sh(repos.a(), "printf 'edit\\n' >> a.md && head -c 200000 /dev/urandom > big.bin");
  // Filled last, since the copied objects and the preparation need room. Nothing is staged at this
  // point, so the tree saved before the add is one the repository already holds.
  disk.fill();
  const auto head = repos.sh(repos.a(), "git rev-parse HEAD");
  const auto before = repos.sh(repos.a(), "git status --porcelain --untracked-files=all");
  auto answer = git_sync(repos.a().string(), "mine", std::nullopt);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().substr(0, answer.error().find("\n\n")),
            "There is no space left on the disk. Nothing was committed.")
      << answer.error();
  EXPECT_EQ(repos.sh(repos.a(), "git rev-parse HEAD"), head);
  // The index lies in .git, off the full disk, so it can still be put back after the failed add.
  EXPECT_EQ(repos.sh(repos.a(), "git status --porcelain --untracked-files=all"), before);
}

}  // namespace
}  // namespace wexa
