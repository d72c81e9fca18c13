/*
 * Runs the gate's path checks against real folders and symlinks in a temporary tree and compares
 * each answer as one string, so a success shows which canonical path came back and a failure shows
 * its exact sentence. The open-project record belongs to the process and nothing here resets it,
 * so the tests open their own project before the first check. The one test that needs no project
 * open runs its checks in a fresh process instead.
 */
#include "vault/gate.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr const char* kOutside = "That location is outside the open project.";
constexpr const char* kEscapes = "path escapes vault";

// The "ok " prefix keeps a returned path from ever being equal to an error sentence, so one `want`
// column can hold both outcomes.
std::string answer(const std::expected<fs::path, std::string>& r) { return r ? "ok " + r->string() : r.error(); }

// The record lives for the process, so the state before any opening is looked at in a fresh
// run of this one test (the threadsafe style starts the program again).
TEST(GateDeathTest, NothingPassesBeforeAProjectIsOpened) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path tmp = fs::temp_directory_path();
  // The child reports through its exit code alone, so the checks are folded into one bool. The
  // last one shows the order inside resolve_project_path: a missing path gives the system text
  // even with no project open, because canonicalisation comes first.
  EXPECT_EXIT(
      {
        bool ok = !open_project() && answer(resolve_project_path(tmp.string())) == "Open a project first." &&
                  answer(confine_to_vault(tmp, tmp)) == "Open a project first." &&
                  answer(confine_new_path(tmp, tmp / "new.md")) == "Open a project first." &&
                  !in_open_project(tmp) && answer(resolve_project_path("/no/such")) ==
                  "No such file or directory (os error 2)";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Gate, AcceptsTheVaultAndTheAstroRootAndNothingBeside) {
  TempDir t;
  auto site = t.mkdir("x/site");
  auto vault = t.mkdir("x/site/src/content");
  t.write("x/site/package.json", "{}");
  t.mkdir("x/other");
  // site2 starts with the same text as site, so a comparison by string prefix instead of by path
  // part would let it in.
  t.mkdir("x/site2");
  // The root lies two levels above the vault, so package.json and `vault/..` (which resolves to
  // x/site/src) pass through the root alone.
  set_open_project(vault, site);
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {(site / "package.json").string(), "ok " + (site / "package.json").string()},
      {vault.string(), "ok " + vault.string()},
      {(vault / "..").string() + "/", "ok " + (site / "src").string()},
      {(t / "x/other").string(), kOutside},
      {(t / "x/site2").string(), kOutside},
      {(t / "x").string(), kOutside},
      {(t / "x/missing").string(), "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(resolve_project_path(c.path)), c.want) << c.path;
  EXPECT_TRUE(in_open_project(site));
  EXPECT_FALSE(in_open_project(t / "x/site2"));
  auto open = open_project();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->vault, vault);
  EXPECT_EQ(open->root, site);
}

TEST(Gate, ComparesLetterCaseExactly) {
  TempDir t;
  auto vault = t.mkdir("y/notes");
  // The two names differ only in case, so the test needs a file system that keeps them as separate
  // folders.
  t.mkdir("y/Notes");
  set_open_project(vault, std::nullopt);
  EXPECT_EQ(answer(resolve_project_path((t / "y/Notes").string())), kOutside);
  EXPECT_EQ(answer(resolve_project_path((t / "y/notes").string())), "ok " + vault.string());
}

TEST(ConfineToVault, ResolvesLinksAndDotDotBeforeComparing) {
  TempDir t;
  auto site = t.mkdir("site");
  auto vault = t.mkdir("site/src/content");
  t.write("site/astro.config.mjs", "");
  t.write("site/src/content/a.md", "a");
  // This file has to exist: three `..` from site/src/content lead to it, and a missing target
  // would answer with the system text instead of kEscapes.
  t.write("secret.txt", "s");
  fs::create_symlink(t / "secret.txt", vault / "out.md");
  fs::create_symlink(vault / "a.md", t / "back.md");
  fs::create_symlink(t / "back.md", vault / "round.md");
  set_open_project(vault, site);
  const struct {
    fs::path target;
    std::optional<fs::path> second;
    std::string want;
  } cases[] = {
      {vault / "a.md", std::nullopt, "ok " + (vault / "a.md").string()},
      {vault, std::nullopt, "ok " + vault.string()},
      {vault / "../../../secret.txt", std::nullopt, kEscapes},
      {vault / "out.md", std::nullopt, kEscapes},
      // A link that leaves and comes back is answered in its canonical form.
      {vault / "round.md", std::nullopt, "ok " + (vault / "a.md").string()},
      {vault / "missing.md", std::nullopt, "No such file or directory (os error 2)"},
      {site / "astro.config.mjs", std::nullopt, kEscapes},
      {site / "astro.config.mjs", site, "ok " + (site / "astro.config.mjs").string()},
      // A second root outside the open project does not widen anything.
      {t / "secret.txt", t.path(), kEscapes},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(confine_to_vault(vault, c.target, c.second)), c.want) << c.target;
  EXPECT_EQ(answer(confine_to_vault(t / "elsewhere", vault / "a.md")), "No such file or directory (os error 2)");
  // The vault argument is checked too: this one exists but lies above the project, so it is
  // refused although the target itself is inside.
  EXPECT_EQ(answer(confine_to_vault(t.path(), vault / "a.md")), kOutside);
}

TEST(ConfineNewPath, KeepsNewPathsInsideThroughLinks) {
  TempDir t;
  auto vault = t.mkdir("vault");
  auto outside = t.mkdir("outside");
  fs::create_symlink(outside, vault / "pulled");
  // `gone` is never created, so this link has no target to resolve and new names below it get
  // "invalid path".
  fs::create_symlink(t / "gone", vault / "dangling");
  t.mkdir("vault/inner");
  fs::create_symlink(vault / "inner", vault / "alias");
  set_open_project(vault, std::nullopt);
  const struct {
    fs::path target;
    std::string want;
  } cases[] = {
      {vault / "a/b/note.md", "ok " + (vault / "a/b/note.md").string()},
      {vault / "alias/new.md", "ok " + (vault / "inner/new.md").string()},
      {vault / "pulled/x/new.md", kEscapes},
      {vault / "dangling/new.md", "invalid path"},
      {vault / "a/../../x.md", "invalid path"},
      {t / "x.md", kEscapes},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(confine_new_path(vault, c.target)), c.want) << c.target;
  // The refusal for pulled/x/new.md must come before any folder is made, and even the accepted
  // a/b/note.md is only answered, not created.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(vault / "a"));
}

}  // namespace
}  // namespace wexa
