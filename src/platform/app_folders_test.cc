/*
 * Checks where the data folder is looked for and which mode it gets, using real folders below a
 * TempDir. The first test covers the order of override, XDG_CONFIG_HOME and HOME, the second
 * making a folder that is missing, and the third that an existing folder keeps its mode.
 */
#include "platform/app_folders.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::ScopedEnv;

TEST(AppDataDir, NoneWithoutHomeOrTheVariables) {
  TempDir t;
  const struct {
    std::optional<std::string> xdg, home;
    std::optional<fs::path> want;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"relative/cfg", std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"relative/cfg", (t / "home").string(), t / "home/.config/wexa"},
      {(t / "xdg").string(), (t / "home").string(), t / "xdg/wexa"},
  };
  // Both variables are set or cleared in each round, or the values of the machine running the test
  // would decide the answer. An empty HOME is dropped like a relative path, because its first
  // character is not a slash.
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(app_data_dir(std::nullopt), c.want);
  }
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(app_data_dir(t / "given"), t / "given");
}

TEST(AppDataDir, IsMadeAgainPrivateWhenItWentMissing) {
  TempDir t;
  EXPECT_EQ(ensure_app_data_dir(std::nullopt).error(),
            "Wexa has no folder for its settings. Set HOME, or start it with --config-dir.");
  EXPECT_EQ(ensure_app_data_dir(t / "a/b/wexa").value(), t / "a/b/wexa");
  struct stat st;
  ASSERT_EQ(::stat((t / "a/b/wexa").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // With a regular file as the parent, mkdir fails with ENOTDIR, which is not the tolerated
  // EEXIST.
  t.write("file", "x");
  EXPECT_EQ(ensure_app_data_dir(t / "file/wexa").error(), "wexa is no longer where Wexa left it.");
}

TEST(AppDataDir, GivesItsModeOnlyToAFolderItMade) {
  TempDir t;
  ScopedEnv home("HOME", std::nullopt);
  const struct {
    fs::path dir;
    bool exists;
    unsigned mode;  // the mode it had, or is to get
  } cases[] = {
      {t / "shared", true, 01777},  // a sticky, world-writable folder, as /tmp
      {t / "open", true, 0755},
      {t / "new", false, 0700},
  };
  for (const auto& c : cases) {
    if (c.exists) {
      ASSERT_EQ(::mkdir(c.dir.c_str(), 0700), 0);
      // mkdir's mode is cut by the umask, so chmod sets the exact bits.
      ASSERT_EQ(::chmod(c.dir.c_str(), c.mode), 0);
    }
    EXPECT_EQ(app_data_dir(c.dir), c.dir);
    struct stat st;
    ASSERT_EQ(::stat(c.dir.c_str(), &st), 0);
    // The mask 07777 keeps the sticky bit in the comparison; 0777 would drop it from 01777.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.dir;
  }
}

}  // namespace
}  // namespace wexa
