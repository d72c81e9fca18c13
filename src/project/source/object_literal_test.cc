/*
 * Pins down the literal scanners with short inputs, including unbalanced brackets, escaped quotes
 * and near misses. Most offsets can be checked by counting bytes from zero in the input.
 */
#include "project/source/object_literal.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

using std::nullopt;

TEST(ObjectLiteral, SplitsAtTopLevelCommas) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split_top_level_commas("a, f(b, c), 'x,y'"), (V{"a", " f(b, c)", " 'x,y'"}));
  EXPECT_EQ(split_top_level_commas("a,"), (V{"a", ""}));
  // The backslash hides the second quote, so the first comma is still inside quoted text.
  EXPECT_EQ(split_top_level_commas("'a\\',b', c"), (V{"'a\\',b'", " c"}));
  EXPECT_EQ(split_top_level_commas(")),a"), (V{"))", "a"}));  // depth never goes below zero
}

TEST(ObjectLiteral, FindsPropertiesAndColons) {
  const char* inner = "'title': 'A', ...rest, description, url: f({ a: 1 })";
  EXPECT_EQ(find_property(inner, "title"), "'A'");
  EXPECT_EQ(find_property(inner, "description"), "description");
  EXPECT_EQ(find_property(inner, "rest"), nullopt);
  EXPECT_EQ(find_property(inner, "url"), "f({ a: 1 })");
  // "a" exists only inside the nested call, which the lookup does not enter.
  EXPECT_EQ(find_property(inner, "a"), nullopt);
  // The colon at 2 is at depth 1; the brace closes at 5, so the one at 6 is the first at depth
  // zero.
  EXPECT_EQ(top_level_colon("{a: 1}: 2"), 6u);
  EXPECT_EQ(top_level_colon("'a\\': b"), 4u);  // a backslash does not escape here: the quote closes after it
}

TEST(ObjectLiteral, ClosingBracket) {
  // The ')' at 11 is quoted, so the call ends at 13 and the answer is the offset after it.
  EXPECT_EQ(find_closing_bracket("f(a, [b], ')') + 1", 1), 14u);
  EXPECT_EQ(find_closing_bracket("{ a: { b: 1 } } x", 0), 15u);
  // The only closer is met at depth 2 and brings it down to 1, then the text ends.
  EXPECT_EQ(find_closing_bracket("(a, (b)", 0), nullopt);
  EXPECT_EQ(find_closing_bracket("a)", 0), 2u);
}

TEST(ObjectLiteral, StringLiteralValue) {
  EXPECT_EQ(string_literal_value("`blog`"), "blog");
  EXPECT_EQ(string_literal_value("  'a b'  "), "a b");
  EXPECT_EQ(string_literal_value("`${x}`"), nullopt);
  EXPECT_EQ(string_literal_value("'it\\'s'"), nullopt);
  EXPECT_EQ(string_literal_value("'a\""), nullopt);
  EXPECT_EQ(string_literal_value("'"), nullopt);
  // The result is two characters, a backslash and an "n", not a line feed.
  EXPECT_EQ(string_literal_value("\"\\n\""), "\\n");
}

TEST(ObjectLiteral, ConstInitializer) {
  EXPECT_EQ(const_initializer("const site = 'https://a.test';\n", "site"), "'https://a.test'");
  // The first "site" follows "(" and is passed over; the second has nothing before the line's end,
  // which gives an empty value rather than none.
  EXPECT_EQ(const_initializer("if (site == 1) x;\nlet site =\n", "site"), "");
  // The first "f" is rejected for its "=>", and the search goes on to the later binding.
  EXPECT_EQ(const_initializer("var f => 1; const f = g", "f"), "g");
  EXPECT_EQ(const_initializer("site = 2", "site"), nullopt);
  EXPECT_EQ(const_initializer("const site == 2", "site"), nullopt);
}

TEST(ObjectLiteral, CharsAndMarkers) {
  EXPECT_TRUE(contains_any_char("a/b", "/\\"));
  EXPECT_TRUE(contains_any_char("größe", "ß"));
  EXPECT_FALSE(contains_any_char("abc", "xyz"));
  EXPECT_EQ(template_marker_position("a${b}"), 1u);
  EXPECT_EQ(template_marker_position("a$ {b}"), nullopt);
}

}  // namespace
}  // namespace wexa
