/*
 * Checks alias parsing, the reading of the file from disk, and the mapping from file paths to
 * import specifiers. Parsing cases are JSON texts paired with the exact list expected, so order
 * counts as well as content. The mapping cases use hand-written lists, which shows that the
 * mapping follows the order given and does not sort.
 */
#include "project/source/path_aliases.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using A = std::vector<PathAlias>;

TEST(TsconfigAliases, ReadingRules) {
  // Where a case expects an empty list, the input either fails both parses or holds no usable
  // entry. The trailing-comment case fails both because its line begins with '{' and so is kept.
  // In the ordering case, the two 8-byte targets precede the 4-byte ones, and "*" comes before
  // "~/" because the base entry was added first.
  const struct { const char* text; A want; } cases[] = {
      {"not json", {}},
      {R"({"compilerOptions": {"baseUrl": "./"}})", {{"*", ""}}},
      {R"({"compilerOptions": {"baseUrl": "."}})", {{"*", ""}}},
      {R"({"compilerOptions": {"baseUrl": "././src/"}})", {{"*", "src/"}}},
      {R"({"compilerOptions": {"baseUrl": 3}})", {}},
      {R"({"compilerOptions": {"paths": {"@c/*": ["./src/components/*", "./lib/*"]}}})",
       {{"@c/", "src/components/"}}},
      {R"({"compilerOptions": {"paths": {"@c/*": ["./src/components/index.ts"]}}})", {}},
      {R"({"compilerOptions": {"paths": {"@r/*": ["./*"]}}})", {{"@r/", "./"}}},
      {R"({"compilerOptions": {"paths": {"~config": ["./src/config.ts"], "e": [], "f": [1], "g": "x"}}})",
       {{"~config", "src/config.ts"}}},
      // Equal target lengths keep the byte order of their keys; the base entry sorts by length too.
      {R"({"compilerOptions": {"baseUrl": "src", "paths": {"~b/*": ["src/bbb/*"], "~a/*": ["src/aaa/*"], "~/*": ["src/*"]}}})",
       {{"~a/", "src/aaa/"}, {"~b/", "src/bbb/"}, {"*", "src/"}, {"~/", "src/"}}},
      // Whole-line // comments are forgiven on the second try; nothing else is.
      {"{\n  // aliases\r\n  \"compilerOptions\": {\"paths\": {\"@x\": [\"x.ts\"]}}\n}", {{"@x", "x.ts"}}},
      {"{\"compilerOptions\": {\"baseUrl\": \".\"} // trailing\n}", {}},
      {"{\"compilerOptions\": {\"baseUrl\": \".\",}}", {}},
      {"{\"compilerOptions\": {/* b */ \"baseUrl\": \".\"}}", {}},
      {R"({"compilerOptions": []})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tsconfig_aliases(c.text), c.want) << c.text;
}

TEST(TsconfigAliases, ReadsTheRootFileOnly) {
  testing::TempDir site;
  // A missing file gives an empty list, the same as one without aliases.
  EXPECT_EQ(read_tsconfig_aliases(site.path()), A{});
  site.write("tsconfig.json", R"({"compilerOptions": {"baseUrl": "."}})");
  EXPECT_EQ(read_tsconfig_aliases(site.path()), (A{{"*", ""}}));
  // Past the cap the file is not read, however much of it would parse.
  site.write("tsconfig.json", R"({"compilerOptions": {"baseUrl": "."}})" + std::string(9u << 20, ' '));
  EXPECT_EQ(read_tsconfig_aliases(site.path()), A{});
}

TEST(ComponentImportPath, MapsBackThroughTheMostSpecificAlias) {
  // "~cfg" stands after "~/" here, though parsing would sort its 13-byte target ahead of the
  // 4-byte "src/". That is why "src/config.ts" maps to "~/config.ts" below. The "*" entry has an
  // empty target, a prefix of every path, and must be skipped.
  A aliases = {{"~components/", "src/components/"}, {"*", ""}, {"~/", "src/"}, {"~cfg", "src/config.ts"}};
  const struct { const char* rel; const char* want; } cases[] = {
      {"src/components/ui/Card.astro", "~components/ui/Card.astro"},
      {"src/layouts/Hero.tsx", "~/layouts/Hero"},
      {"src/config.ts", "~/config.ts"},  // the prefix entry comes first in the list
      {"lib/Card.TSX", "lib/Card.TSX"},
      {"lib/Card.jsx", "lib/Card"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(component_import_path(c.rel, aliases), c.want) << c.rel;
  // With the prefix entry gone, the exact alias replaces the whole path and nothing is left to
  // append.
  EXPECT_EQ(component_import_path("src/config.ts", {{"~cfg", "src/config.ts"}}), "~cfg");
  // The target is a prefix of this path but not equal to it, so the path stays unmapped and only
  // loses its ".tsx".
  EXPECT_EQ(component_import_path("src/config.tsx", {{"~cfg", "src/config.ts"}}), "src/config");
  // With no aliases at all, the extension is still dropped.
  EXPECT_EQ(component_import_path("src/components/Hero.jsx", {}), "src/components/Hero");
}

}  // namespace
}  // namespace wexa
