#include "git/local_programs.h"

#include <gtest/gtest.h>

#include "git/conflict_state.h"
#include "git/remote_status.h"
#include "git/status.h"
#include "tests/support/git_repos.h"

namespace wexa {
namespace {

using testing::GitRepos;

// A program the repository's configuration can name: it leaves a mark named `mark` beside the
// clones, then does what git expects of it.
std::string marking(const GitRepos& repos, std::string_view mark, std::string_view then) {
  return "touch '" + (repos.tmp() / std::string(mark)).string() + "'; " + std::string(then);
}

TEST(UnaskedGitRuns, StatusAndConflictStateStartNoProgramOfTheLocalConfig) {
  GitRepos repos;
  repos.sh(repos.a(), "echo '* filter=site' > .gitattributes && git add .gitattributes && git commit -qm attrs");
  repos.sh(repos.a(), "git config core.fsmonitor \"" + marking(repos, "fsmonitor-ran", "exit 1") + "\"");
  repos.sh(repos.a(), "git config filter.site.clean \"" + marking(repos, "clean-ran", "cat") + "\"");
  repos.sh(repos.a(), "git config filter.site.process \"" + marking(repos, "process-ran", "exit 1") + "\"");
  // Hooks of a folder the configuration names: a status that refreshes the index starts
  // post-index-change.
  repos.sh(repos.a(), "mkdir -p my-hooks && printf '#!/bin/sh\\n" + marking(repos, "hook-ran", "exit 0") +
                          "\\n' > my-hooks/post-index-change && chmod +x my-hooks/post-index-change && "
                          "git config core.hooksPath my-hooks");
  for (int round = 0; round < 2; ++round) {
    // A changed time stamp makes git read the file again, through its filter when one runs.
    repos.sh(repos.a(), round == 0 ? "touch -d 2020-01-01 a.md" : "touch -d 2021-01-01 a.md");
    auto status = git_status(repos.a().string(), std::nullopt);
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(git_conflicts(repos.a().string()));
  }
  for (auto mark : {"fsmonitor-ran", "clean-ran", "process-ran", "hook-ran"})
    EXPECT_FALSE(std::filesystem::exists(repos.tmp() / mark)) << mark;
}

TEST(UnaskedGitRuns, AFilterNamedAfterAnEarlierRunIsStillSwitchedOff) {
  // The configuration's names are kept between runs: a change of the file, or of a file it
  // includes, must still be seen.
  for (bool included : {false, true}) {
    GitRepos repos;
    repos.sh(repos.a(), "echo '* filter=site' > .gitattributes && git add .gitattributes && git commit -qm attrs");
    if (included) repos.sh(repos.a(), "touch .git/more.cfg && git config include.path more.cfg");
    ASSERT_TRUE(git_status(repos.a().string(), std::nullopt));
    const std::string file = included ? "--file .git/more.cfg " : "";
    repos.sh(repos.a(), "git config " + file + "filter.site.clean \"" + marking(repos, "clean-ran", "cat") + "\"");
    repos.sh(repos.a(), "touch -d 2020-01-01 a.md");
    ASSERT_TRUE(git_status(repos.a().string(), std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(repos.tmp() / "clean-ran")) << (included ? "included" : "own file");
  }
}

TEST(UnaskedGitRuns, ProgramsOfTheWorktreeConfigStartNeither) {
  // With extensions.worktreeConfig git reads .git/config.worktree too (for a linked worktree, its
  // own under .git/worktrees). Each key is set there after a first run has kept the names of
  // .git/config alone.
  const struct {
    const char* name;
    bool fetching;
    bool linked;
  } cases[] = {{"status", false, false}, {"remote status", true, false}, {"status of a linked worktree", false, true}};
  GitRepos pushed;
  pushed.sh(pushed.b(), "printf 'b\\n' > b.md && git add b.md && git commit -qm b && git push -q 2>/dev/null");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepos repos(pushed);
    repos.sh(repos.a(), "echo '* filter=site' > .gitattributes && git add .gitattributes && git commit -qm attrs && "
                        "git config extensions.worktreeConfig true");
    if (c.linked) repos.sh(repos.a(), "git worktree add -q ../W");
    const auto site = c.linked ? repos.tmp() / "W" : repos.a();
    ASSERT_TRUE(git_status(site.string(), std::nullopt));
    ASSERT_TRUE(git_remote_status(site.string(), false));
    const std::string key = c.fetching ? "core.sshCommand" : "filter.site.clean";
    const auto program = marking(repos, "ran", c.fetching ? "ssh" : "cat");
    repos.sh(site, "git config --worktree " + key + " \"" + program + "\"");
    if (c.fetching) {
      // A remote reached over ssh runs the configured command.
      repos.sh(site, "git remote set-url origin 'ssh://example.invalid/remote.git'");
      auto status = git_remote_status(site.string(), true);
      ASSERT_TRUE(status) << status.error();
      EXPECT_FALSE(status->fetched);
    } else {
      for (int round = 0; round < 4; ++round) {
        repos.sh(site, "touch -d 202" + std::to_string(round) + "-01-01 a.md");
        ASSERT_TRUE(git_status(site.string(), std::nullopt));
      }
    }
    EXPECT_FALSE(std::filesystem::exists(repos.tmp() / "ran"));
  }
}

TEST(UnaskedGitRuns, TheIndicatorSkipsItsFetchWhereTheLocalConfigNamesAProgram) {
  struct Case {
    std::string_view key;
    std::string_view program;
  } cases[] = {
      {"core.sshCommand", "ssh"},
      {"core.gitProxy", "true"},
      {"credential.helper", "store"},
      {"credential.https://example.org.helper", "store"},
      {"remote.origin.uploadpack", "git-upload-pack"},
      {"filter.site.smudge", "cat"},
      {"merge.site.driver", "true"},
  };
  GitRepos pushed;
  pushed.sh(pushed.b(), "printf 'b\\n' > b.md && git add b.md && git commit -qm b && git push -q 2>/dev/null");
  for (const auto& c : cases) {
    GitRepos repos(pushed);
    repos.sh(repos.a(), "git config '" + std::string(c.key) + "' \"" + marking(repos, "ran", c.program) + "\"");
    auto status = git_remote_status(repos.a().string(), true);
    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(status->fetched) << c.key;
    EXPECT_EQ(status->behind, 0) << c.key;
    EXPECT_FALSE(std::filesystem::exists(repos.tmp() / "ran")) << c.key;
  }
  // The same repository without such a key still fetches.
  GitRepos plain(pushed);
  auto status = git_remote_status(plain.a().string(), true);
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->fetched);
  EXPECT_EQ(status->behind, 1);
}

}  // namespace
}  // namespace wexa
