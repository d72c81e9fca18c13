#include "shell/text_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;

TEST(ReadTextLimited, CutsAtTheLimitAndDropsOneBom) {
  TempDir dir;
  std::string big(600'000, 'a');
  big[511'999] = 'z';
  big[512'000] = 'y';
  EXPECT_EQ(read_text_limited(dir.write("big.txt", big), 512'000), std::string(511'999, 'a') + "z");

  EXPECT_EQ(read_text_limited(dir.write("bom.txt", "\xEF\xBB\xBF\xEF\xBB\xBFhi"), 100), "\uFEFFhi");
  EXPECT_EQ(read_text_limited(dir.write("bad.txt", "a\xFF" "b"), 100), "a\uFFFDb");
  // A cut inside a character leaves one replacement character.
  EXPECT_EQ(read_text_limited(dir.write("cut.txt", "ab\xC3\xA9"), 3), "ab\uFFFD");
  EXPECT_EQ(read_text_limited(dir / "missing.txt", 100), std::nullopt);
  EXPECT_EQ(read_text_limited(dir.path(), 100), std::nullopt);
}

TEST(UnicodeLower, UsesFullMapping) {
  EXPECT_EQ(unicode_lower("ÄÖ ΟΔΟΣ İ"), "äö οδος i\u0307");
  EXPECT_TRUE(is_valid_utf8("é中"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(ConfigMarkerName, TakesTheFirstWellFormedMarker) {
  const struct { const char* line; std::optional<std::string> want; } cases[] = {
      {"  title: 'My site', // [CONFIG:SITE_TITLE]", "SITE_TITLE"},
      {"[CONFIG:A_1][CONFIG:B]", "A_1"},
      {"[CONFIG:]", std::nullopt},
      {"[CONFIG:site title]", std::nullopt},
      {"[CONFIG:OPEN", std::nullopt},
      {"[CONFIG:bad-name] [CONFIG:GOOD]", std::nullopt},
      {"no marker", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(config_marker_name(c.line), c.want) << c.line;
}

TEST(FindLineComment, SkipsCommentsInsideStrings) {
  const struct { const char* line; std::optional<std::size_t> want; } cases[] = {
      {"url: 'https://x.test', // real", 23},
      {"a // b", 2},
      {"s: \"it\\\"s // no\" // yes", 17},
      {"s: 'a\\\\' // after two backslashes", 9},
      {"t: `x // y`", 6},  // template strings are not strings here
      {"'open // never closed", std::nullopt},
      {"/", std::nullopt},
      {"a / b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_line_comment(c.line), c.want) << c.line;
}

TEST(JsKeyValueStart, FindsTheValueOfOneLineEntries) {
  const struct { const char* line; std::optional<std::size_t> want; } cases[] = {
      {"    title: 'My site', // [CONFIG:SITE_TITLE]", 11},
      {"\"base-url\"  :\t\"/x\"", 14},
      {"'k': 1", 5},
      {"$a_1:2", 5},
      {"\u00A0key: v", 7},  // Unicode white space before the key
      {"key", std::nullopt},
      {"key :", std::nullopt},
      {"key:   ", std::nullopt},
      {"key:\r", std::nullopt},
      {"key\t: v", std::nullopt},
      {"'open: v", std::nullopt},
      {"-x: 1", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(js_key_value_start(c.line), c.want) << c.line;
}

TEST(StripAnsi, DropsEscapeSequences) {
  const struct { const char* in; const char* out; } cases[] = {
      {"\x1b[32m✓\x1b[0m built in \x1b[1m2.1s\x1b[22m", "✓ built in 2.1s"},
      {"\x1b[2K\x1b[1Gline", "line"},
      {"plain", "plain"},
      {"cut \x1b[12;", "cut "},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_ansi(c.in), c.out) << c.in;
}

TEST(NonBlankLines, DropsBlankLinesAndTrailingWhiteSpace) {
  const struct { const char* in; std::vector<std::string> out; } cases[] = {
      {"", {}},
      {"\n\n \t\r\n", {}},
      {"one\r\ntwo  \n\n  three\t", {"one", "two", "  three"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR inside a line stays
      {"x\u00a0\u3000\n y", {"x", " y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(non_blank_lines(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace wexa
