/*
 * Checks how the start-up folder is picked from the environment and arguments, how the setup hook
 * turns it into a stored grant, and which paths path_exists accepts. The grants path and the open
 * project are state outside the test objects, so a test sets what it relies on first. Folders and
 * links are made in a temporary directory.
 */
#include "vault/startup.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "shell/unicode_chars.h"
#include "vault/gate.h"
#include "vault/grants.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

using testing::ScopedEnv;

TEST(StartupVault, VariableWinsThenTheFirstVaultOptionDecides) {
  using Args = std::vector<std::string>;
  // A blank variable falls through to the arguments, and so does one with the stray byte \xff,
  // which is not valid UTF-8. A blank first --vault ends the search with none, even though a later
  // one names /b. Option names must match exactly, so --VAULT, -vault and --vaults are passed
  // over.
  const struct {
    std::optional<std::string> env;
    Args args;
    std::optional<std::string> want;
  } cases[] = {
      {"   ", {"--vault", "/d/site"}, "/d/site"},
      {"/a", {"--vault", "/b"}, "/a"},
      {"\u3000 /a\t\n", {}, "/a"},
      {"/\xff", {"--vault", "/b"}, "/b"},
      {std::nullopt, {"--vault"}, std::nullopt},
      {std::nullopt, {"--vault=", "--vault", "/b"}, std::nullopt},
      {std::nullopt, {"--vault", "   ", "--vault", "/b"}, std::nullopt},
      {std::nullopt, {"--vault", "  p  "}, "p"},
      {std::nullopt, {"--vault=  /x y "}, "/x y"},
      {std::nullopt, {"--stdio", "--vault", "--new-window"}, "--new-window"},
      {std::nullopt, {"--VAULT", "x"}, std::nullopt},
      {std::nullopt, {"-vault", "x"}, std::nullopt},
      {std::nullopt, {"--vaults", "x"}, std::nullopt},
      {std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv env("WEXA_OPEN_VAULT", c.env);
    EXPECT_EQ(resolve_startup_vault(c.args), c.want) << (c.env ? *c.env : "(unset)") << " " << c.args.size();
  }
}

TEST(StartupVault, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space("\u00a0\u2003x y\u2029 "), "x y");
  // Bytes that are not valid UTF-8 count as text, so the spaces between them and x are inside the
  // string and stay.
  EXPECT_EQ(trim_white_space("\xff x \xfe"), "\xff x \xfe");
  EXPECT_EQ(trim_white_space(" \t "), "");
}

TEST(SetupHook, GrantsTheStartUpFolderInTheDataFolder) {
  TempDir t;
  ScopedEnv env("WEXA_OPEN_VAULT", std::nullopt);
  auto vault = t.mkdir("v");
  App app;
  app.data_dir = t / "config/wexa";
  // The folder is given with a trailing slash, but the grants file is expected to hold it without
  // one.
  app.args = {"--stdio", "--vault", (t / "v/").string()};
  run_setup_hook(app);
  EXPECT_EQ(grants_path(), t / "config/wexa/wexa-vault-grants.json");
  EXPECT_EQ(read_file(t / "config/wexa/wexa-vault-grants.json"), "[\n  \"" + vault.string() + "\"\n]\n");

  // Without a data folder there is no grants file at all.
  set_grants_path(std::nullopt);
  // With data_dir unset the hook is expected to set no grants path, so the none set above remains.
  App no_home;
  no_home.args = app.args;
  run_setup_hook(no_home);
  EXPECT_EQ(grants_path(), std::nullopt);
}

TEST(PathExists, OnlyInsideTheOpenProjectAndLinksCountThemselves) {
  TempDir t;
  auto site = t.mkdir("site");
  t.write("site/astro.config.mjs", "");
  auto vault = t.mkdir("site/content");
  t.write("site/content/a.md", "x");
  t.write("outside.md", "x");
  fs::create_symlink(t / "site/content/gone.md", vault / "dangling.md");
  fs::create_symlink(t / "nowhere", t / "outside-dangling.md");
  // The site is opened around the vault, which is why astro.config.mjs, one level above the notes,
  // counts as inside.
  set_open_project(vault, site);
  const struct {
    fs::path path;
    bool want;
  } cases[] = {
      {vault / "a.md", true},
      {vault / "dangling.md", true},
      {vault, true},
      {site / "astro.config.mjs", true},
      {vault / "missing.md", false},
      {vault / "new/folder/x.md", false},
      {vault / "A.md", false},
      {t / "outside.md", false},
      {t / "outside-dangling.md", false},
      {vault / "../../outside.md", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_exists(c.path.string()), c.want) << c.path;
}

}  // namespace
}  // namespace wexa
