#include "site/dev_server/dev_script.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

TEST(DevScript, PicksTheScriptByTheTable) {
  struct Case {
    const char* package_json;
    const char* script;
  } cases[] = {
      {R"({"scripts":{"dev":"vite","start":"astro dev"}})", "dev"},
      {R"({"scripts":{"start":"astro dev --host"}})", "start"},
      {R"({"scripts":{"start":"astro build","serve":"astro dev"}})", "serve"},
      {R"({"scripts":{"b:dev":"astro dev","a dev":"astro dev"}})", "b:dev"},
      {R"({"scripts":{"go":"astro  dev"}})", "dev"},
      {R"({"name":"x"})", "dev"},
      {"not json", "dev"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "package.json") << c.package_json;
    EXPECT_EQ(pick_dev_script(dir.path()), c.script) << c.package_json;
  }
  testing::TempDir empty;
  EXPECT_EQ(pick_dev_script(empty.path()), "dev");
}

// Read while the dev-server lock is held: a pipe of that name must not block the start (nor
// every status and stop behind it), and a file past the cap is not read at all.
TEST(DevScript, APipeOrAHugePackageJsonIsNotRead) {
  testing::TempDir piped;
  ASSERT_EQ(::mkfifo((piped.path() / "package.json").c_str(), 0600), 0);
  EXPECT_EQ(pick_dev_script(piped.path()), "dev");
  testing::TempDir huge;
  {
    std::ofstream out(huge.path() / "package.json");
    out << R"({"scripts":{"start":"astro dev"}})" << std::string(9u << 20, ' ');
  }
  EXPECT_EQ(pick_dev_script(huge.path()), "dev");
}

TEST(DevScript, FindsAstroInTheRootOrAnAncestor) {
  testing::TempDir dir;
  auto root = dir.path() / "a" / "b" / "c";
  std::filesystem::create_directories(root);
  EXPECT_FALSE(astro_installed(root));
  std::filesystem::create_directories(dir.path() / "node_modules" / "astro");
  EXPECT_TRUE(astro_installed(root));
  testing::TempDir other;
  std::filesystem::create_directories(other.path() / "node_modules");
  EXPECT_TRUE(astro_installed(other.path()));
}

}  // namespace
}  // namespace wexa
