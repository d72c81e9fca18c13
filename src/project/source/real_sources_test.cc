#include <gtest/gtest.h>

#include "project/source/component_file.h"
#include "project/source/script_scan.h"
#include "shell/text_helpers.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/source_scan_pass.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

// Every script file of the framework and of a documentation theme goes through the scanners:
// under the sanitizers a stray read past a slice or an endless loop shows here.
TEST(RealSources, EveryScannerRunsOverAstroAndStarlight) {
  testing::TempDir work;
  for (const char* pack : {"astro", "@astrojs/starlight"}) {
    auto root = testing::unpack_npm_pack(pack, work / pack);
    ASSERT_TRUE(root) << root.error();
    testing::ScanTally tally;
    for (const auto& file : testing::script_files_below(*root)) {
      auto text = read_text_limited(file, 64 << 20);
      ASSERT_TRUE(text) << file;
      testing::scan_source_file(file, *text, *root, tally);
      testing::scan_constants(astro_script(file.string(), *text), *text);
    }
    EXPECT_GT(tally.files, 100u) << pack;
    EXPECT_GT(tally.imports, tally.files) << pack;
    EXPECT_GT(tally.components, 0u) << pack;
  }
}

TEST(RealSources, StarlightCardScript) {
  testing::TempDir work;
  auto root = testing::unpack_npm_pack("@astrojs/starlight", work.path());
  ASSERT_TRUE(root) << root.error();
  auto path = *root / "user-components/Card.astro";
  auto script = astro_script(path.string(), *read_text_limited(path, 262144));
  EXPECT_EQ(parse_imports(script), (std::vector<ImportBinding>{{"Icon", "default", "./Icon.astro"}}));
  EXPECT_TRUE(find_declaration(script, "icon") == std::nullopt);
}

}  // namespace
}  // namespace wexa
