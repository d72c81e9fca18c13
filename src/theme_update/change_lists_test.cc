/*
 * Checks the change lists against real git repositories built by shell commands, and the prefix
 * and plan helpers on plain values. The repository tests build a state first, then compare the
 * whole map or the exact error, so an extra or missing path fails too.
 */
#include "theme_update/change_lists.h"

#include <gtest/gtest.h>

#include "tests/support/git_repos.h"

namespace wexa {
namespace {

using testing::GitRepos;

TEST(ChangeLists, SiteInASubfolderIsKeyedBelowIt) {
  GitRepos repos;
  const auto a = repos.a();
  repos.sh(a, "mkdir -p site/src/pages && echo x > site/src/pages/index.astro && echo y > site/gone.md && "
              "echo z > site/old.md && echo r > README.md && git add -A && git commit -qm site");
  // One change of each sort: edited, deleted, staged new, renamed and untracked. The rename is
  // expected under its new name only, so "old.md" must not appear in the map.
  repos.sh(a, "echo x2 > site/src/pages/index.astro && echo r2 > README.md && mkdir -p site/src/extra && "
              "echo 1 > site/src/extra/a.ts && echo 2 > site/src/extra/b.ts && echo n > site/new.md && "
              "git add site/new.md && git rm -q site/gone.md && git mv site/old.md site/renamed.md && "
              "echo S > site/SRC.md");
  auto map = changed_since(a / "site");
  ASSERT_TRUE(map) << map.error();
  EXPECT_EQ(*map, (ChangeMap{{"SRC.md", false},
                             {"gone.md", true},
                             {"new.md", true},
                             {"renamed.md", true},
                             {"src/extra/a.ts", false},
                             {"src/extra/b.ts", false},
                             {"src/pages/index.astro", true}}));

  // "src.md" must not match the untracked "SRC.md", and "README.md" did change but lies outside
  // the site, so both drop out.
  auto some = uncommitted_paths(a / "site", {"src/pages/index.astro", "src.md", "README.md", "src/extra/b.ts"});
  ASSERT_TRUE(some) << some.error();
  EXPECT_EQ(*some, (std::vector<std::string>{"src/pages/index.astro", "src/extra/b.ts"}));

  auto top = changed_since(a);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->contains("README.md"));
  EXPECT_TRUE(top->contains("site/src/pages/index.astro"));
  EXPECT_EQ(repository_paths(a / "site", {"x", "y/z"}), (std::vector<std::string>{"site/x", "site/y/z"}));
}

TEST(ChangeLists, PrefixesCompareAsBytes) {
  EXPECT_FALSE(strip_site_prefix("site/", GitChange{"SITE/a.astro", "modified"}));
  // The prefix ends in a slash, so the bare name "site" is not below it.
  EXPECT_FALSE(strip_site_prefix("site/", GitChange{"site", "modified"}));
  EXPECT_EQ(strip_site_prefix("site/", GitChange{"site/a.astro", "untracked"}), (std::pair<std::string, bool>{"a.astro", false}));
  EXPECT_EQ(strip_site_prefix("", GitChange{"a", "deleted"}), (std::pair<std::string, bool>{"a", true}));
}

TEST(ChangeLists, NeedsACommit) {
  GitRepos repos;
  repos.sh(repos.tmp().path(), "git init -q fresh && cd fresh && echo a > a && git add a");
  // The first folder is a repository with a staged file but no commit, the second is no
  // repository; both must end in the same sentence.
  for (const auto& folder : {repos.tmp() / "fresh", repos.tmp().path()}) {
    auto map = changed_since(folder);
    ASSERT_FALSE(map);
    EXPECT_EQ(map.error(), kNeedsGit);
    EXPECT_EQ(uncommitted_paths(folder, {"a"}).error(), kNeedsGit);
  }
  auto plain = git_stdout_checked(repos.tmp().path(), {"rev-parse", "--show-prefix"});
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), kNeedsGit);
  // Without -q git explains the failure, and that text must arrive unchanged.
  auto other = git_stdout_checked(repos.a(), {"rev-parse", "--verify", "no-such-ref"});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "fatal: Needed a single revision");
}

TEST(ChangeLists, PlanPaths) {
  MergePlan plan;
  plan.entries = {{"b", "", PlanEntryKind::Added}, {"a", "", PlanEntryKind::Merged}, {"d", "", PlanEntryKind::Added}};
  // "a" is both written and removed: b, a, d, a, c must become a, b, c, d with "a" once.
  plan.removed = {"a", "c"};
  EXPECT_EQ(touched_paths(plan), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(paths_of_kind(plan, PlanEntryKind::Added), (std::vector<std::string>{"b", "d"}));
  EXPECT_TRUE(paths_of_kind(plan, PlanEntryKind::Replaced).empty());
}

}  // namespace
}  // namespace wexa
