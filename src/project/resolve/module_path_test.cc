/*
 * Checks the resolver against real files in temporary folders. Each case goes through resolved(),
 * which builds a new reader and context, asks resolve_module_path, and turns the answer into a
 * path relative to the root, or "-" for none. The tests then cover probe order and project bounds,
 * alias choice, links that lead out of the project, and the purely textual path cleanup.
 */
#include "project/resolve/module_path.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A new SiteFiles for each call keeps one case's cached lookups from answering the next. ctx holds
// a reference to files, so files is declared first.
std::string resolved(const fs::path& root, std::string_view spec, std::string_view from,
                     std::vector<PathAlias> aliases = {}) {
  SiteFiles files(root);
  ResolutionContext ctx{root, std::move(aliases), files};
  auto found = resolve_module_path(spec, root / from, ctx);
  if (!found) return "-";
  // fs::relative resolves links on both sides before comparing, so the text shows where the found
  // file really lies.
  return fs::relative(*found, root).string();
}

std::string resolved(const TempDir& site, std::string_view spec, std::string_view from,
                     std::vector<PathAlias> aliases = {}) {
  return resolved(site.path(), spec, from, std::move(aliases));
}

TEST(ResolveModulePath, ProbeListAndRoots) {
  TempDir work;
  work.write("outside.ts", "");  // above the root: never answered
  std::filesystem::path root = work / "site";
  // The project root has to be a subfolder of the temporary folder, so that outside.ts can exist
  // just above it.
  struct Site {
    fs::path root;
    void write(std::string_view rel, std::string_view text) const {
      fs::create_directories((root / rel).parent_path());
      std::ofstream(root / rel) << text;
    }
    fs::path operator/(std::string_view rel) const { return root / rel; }
  } site{root};
  site.write("src/utils/posts.ts", "");
  site.write("src/utils/posts.js", "");
  site.write("src/utils/only.ts", "");
  site.write("src/components/index.ts", "");
  site.write("src/lib.mjs/index.ts", "");  // a folder named like the candidate
  site.write("src/Card.astro", "");
  site.write("src/nested/a.ts", "");
  // A directory whose name matches the .ts probe; it is not a regular file, so "./folder" must
  // give "-".
  fs::create_directories(site / "src/folder.ts");
  const struct {
    const char* spec;
    const char* from;
    const char* want;
  } cases[] = {
      {"./utils/only.js", "src", "src/utils/only.ts"},
      {"./utils/posts", "src", "src/utils/posts.ts"},
      {"./utils/posts.js", "src", "src/utils/posts.js"},
      {"./components", "src", "src/components/index.ts"},
      {"./lib.mjs", "src", "src/lib.mjs/index.ts"},
      {"./folder", "src", "-"},
      {"./Card.astro", "src", "src/Card.astro"},
      {"../Card.astro", "src/nested", "src/Card.astro"},
      {"../../../outside.ts", "src/nested", "-"},
      {"/src/Card.astro", "src/nested", "src/Card.astro"},
      {"zod", "src", "-"},
      {"..", "src/nested", "-"},
  };
  // "../../../outside.ts" from src/nested climbs to src, then site, then the folder above, where
  // the file does exist; "-" therefore shows the bounds check and not a missing file.
  for (const auto& c : cases) EXPECT_EQ(resolved(root, c.spec, c.from), c.want) << c.spec;
}

TEST(ResolveModulePath, AliasesLongestLaterAndBase) {
  TempDir site;
  site.write("src/components/Card.astro", "");
  site.write("src/alt/Card.astro", "");
  site.write("src/zod.ts", "");
  site.write("src/content.ts", "");
  // "~components/Card.astro" must take its own entry over "*", and "@c/" stands twice so that the
  // later target, src/alt/, has to win.
  std::vector<PathAlias> aliases = {
      {"*", "src"}, {"~/", "src/"}, {"~components/", "src/components/"}, {"@c/", "src/components/"},
      {"@c/", "src/alt/"}, {"@site", "src/zod.ts"},
  };
  const struct {
    const char* spec;
    const char* want;
  } cases[] = {
      {"~components/Card.astro", "src/components/Card.astro"},
      {"~/components/Card.astro", "src/components/Card.astro"},
      {"@c/Card.astro", "src/alt/Card.astro"},
      {"@site", "src/zod.ts"},
      {"@site/x", "-"},
      {"zod", "src/zod.ts"},
      {"astro:content", "-"},
      {"/src/alt/Card.astro", "src/alt/Card.astro"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(site, c.spec, "src", aliases), c.want) << c.spec;
}

TEST(ResolveModulePath, LinkedFileOutsideTheProjectIsAbsent) {
  TempDir site, elsewhere;
  elsewhere.write("secret.ts", "export const x = 1;");
  site.write("src/posts.js", "");
  fs::create_symlink(elsewhere / "secret.ts", site / "src/posts.ts");
  fs::create_symlink(elsewhere / "secret.ts", site / "src/linked.ts");
  // The link itself lies inside, but what it names does not: the next probe wins.
  EXPECT_EQ(resolved(site, "./posts", "src"), "src/posts.js");
  EXPECT_EQ(resolved(site, "./linked", "src"), "-");
}

TEST(NormalizePathLexically, DotsAndParents) {
  EXPECT_EQ(normalize_path_lexically("/a/./b/../c/"), fs::path("/a/c"));
  // The second ".." has no component left to remove and simply disappears, leaving "b".
  EXPECT_EQ(normalize_path_lexically("a/../../b"), fs::path("b"));
}

}  // namespace
}  // namespace wexa
