/*
 * Checks the merge of user settings on small literal texts, from finding a value's range up to the
 * merged result. Most merge cases compare the whole output text, so a byte changed outside a
 * carried value fails them too. Passing no base makes each difference count as the user's, which
 * keeps many cases down to two texts.
 */
#include "theme_update/carry_settings.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

std::string value_of(std::string_view text, const std::string& name) {
  auto markers = read_config_markers(text);
  auto it = markers.find(name);
  if (it == markers.end()) return "<none>";
  return std::string(text.substr(it->second.first, it->second.second - it->second.first));
}

// The title differs from both base and new text, so it is carried. The size has no marker and
// takes the theme's 4, and the words after the new marker stay because just the value's bytes are
// replaced.
TEST(CarrySettings, InlineValueChangedByTheUserIsCarriedAndNothingElseMoves) {
  const std::string base = "export default {\n  title: 'Theme', // [CONFIG:TITLE]\n  size: 3,\n};\n";
  const std::string site = "export default {\n  title: 'My site', // [CONFIG:TITLE]\n  size: 3,\n};\n";
  const std::string fresh = "export default {\n  title: 'Theme', // [CONFIG:TITLE] the name\n  size: 4,\n  more: 1,\n};\n";
  auto r = carry_settings(site, base, fresh);
  EXPECT_EQ(r.text, "export default {\n  title: 'My site', // [CONFIG:TITLE] the name\n  size: 4,\n  more: 1,\n};\n");
  EXPECT_EQ(r.carried, std::vector<std::string>{"TITLE"});
  EXPECT_TRUE(r.not_carried.empty());

  // A string turned into a number is not the theme's kind of value: the new one stays.
  auto kind = carry_settings("title: 42, // [CONFIG:TITLE]\n", std::nullopt, fresh);
  // 42 is a number and 'Theme' a string, so the setting is reported and the new text comes out
  // untouched.
  EXPECT_EQ(kind.text, fresh);
  EXPECT_EQ(kind.not_carried, (std::vector<NotCarried>{{"TITLE", "kind"}}));
}

TEST(CarrySettings, GoneBaseEqualAndWhiteSpaceOnlyChanges) {
  const std::string fresh = "const c = {\n  a: 'new', // [CONFIG:A]\n};\n";
  auto gone = carry_settings("x: 1, // [CONFIG:OLD]\n// [EMPTY_START]\n  \n// [EMPTY_END]\n", std::nullopt, fresh);
  EXPECT_EQ(gone.not_carried, (std::vector<NotCarried>{{"OLD", "gone"}}));  // the blank block is silent
  EXPECT_EQ(gone.text, fresh);

  const std::string site = "  a: 'old', // [CONFIG:A]\n";
  // The site serves as its own base, which means the user changed nothing.
  auto unchanged_by_user = carry_settings(site, std::string_view(site), fresh);
  EXPECT_EQ(unchanged_by_user.text, fresh);  // the theme's new default wins
  EXPECT_TRUE(unchanged_by_user.carried.empty());
  // The same site without a base: 'old' can no longer be known as a former default, so it is kept
  // as the user's.
  auto no_base = carry_settings(site, std::nullopt, fresh);
  EXPECT_EQ(no_base.carried, std::vector<std::string>{"A"});
  EXPECT_EQ(no_base.text, "const c = {\n  a: 'old', // [CONFIG:A]\n};\n");

  // The lists differ just in indentation and one blank line. There is no base here, so it is the
  // comparison by content that stops the carry, and the theme's layout stays.
  const std::string listed_new = "links: [ // [CONFIG:L]\n  'a',\n  'b',\n],\n";
  auto indented = carry_settings("links: [ // [CONFIG:L]\n      'a',\n\n      'b',\n    ],\n", std::nullopt, listed_new);
  EXPECT_TRUE(indented.carried.empty());
  EXPECT_EQ(indented.text, listed_new);
}

TEST(CarrySettings, MarkersAboveTheirValue) {
  // A blank line and a note stand between, so the value is on the third line below the marker, the
  // last one looked at.
  EXPECT_EQ(value_of("// [CONFIG:T]\n\n// note\n  title: \"x\",\n", "T"), "\"x\"");
  // One more line in between puts the value on the fourth line, out of reach.
  EXPECT_EQ(value_of("// [CONFIG:T]\n\n// one\n// two\n  title: \"x\",\n", "T"), "<none>");
  EXPECT_EQ(value_of("// [CONFIG:T]\n\n\n\n  title: \"x\",\n", "T"), "<none>");
  // A ";" after the value marks a type member, with or without a space before it.
  EXPECT_EQ(value_of("// [CONFIG:T]\n  title: string;\n", "T"), "<none>");
  EXPECT_EQ(value_of("// [CONFIG:T]\n  title: string ;\n", "T"), "<none>");
  // No comma follows: the LF ends the value.
  EXPECT_EQ(value_of("// [CONFIG:T]\n  title: 'a'\n", "T"), "'a'");
  // The marker is on the last line, with no line below to search.
  EXPECT_EQ(value_of("// [CONFIG:T]", "T"), "<none>");
  // The last of two markers of one name counts.
  EXPECT_EQ(value_of("a: 1, // [CONFIG:N]\nb: 2, // [CONFIG:N]\n", "N"), "2");
}

TEST(CarrySettings, MultiLineValueIsTakenWholeUpToItsClosingBracket) {
  // Each line holds something that would end the value early if read as code: a comma and a "}" in
  // strings, a "]" in a line comment, a ")" in a block comment, an escaped quote before "}", and
  // nested braces in a template. The value must still run to the "]" on its own line and leave out
  // the comma after it.
  const std::string text =
      "  nav: [ // [CONFIG:NAV]\n"
      "    { label: 'a, b', href: '/}' }, // a comment with ] and ,\n"
      "    /* ) */ { label: \"c\\\"}\", href: `/${ {x: 1}.x }` },\n"
      "  ],\n"
      "  next: 1,\n";
  EXPECT_EQ(value_of(text, "NAV"),
            "[ // [CONFIG:NAV]\n"
            "    { label: 'a, b', href: '/}' }, // a comment with ] and ,\n"
            "    /* ) */ { label: \"c\\\"}\", href: `/${ {x: 1}.x }` },\n"
            "  ]");
}

TEST(CarrySettings, BlocksCarriedGoneAndUpperCaseOnly) {
  const std::string fresh = "// [LINKS_START]\nnew\n// [LINKS_END]\nrest\n";
  // Two lines take the place of one: a block's length may change, and the marker lines and the
  // rest come from the new text.
  auto carried = carry_settings("// [LINKS_START]\nmine\nmore\n// [LINKS_END]\n", std::nullopt, fresh);
  EXPECT_EQ(carried.text, "// [LINKS_START]\nmine\nmore\n// [LINKS_END]\nrest\n");
  EXPECT_EQ(carried.blocks, std::vector<std::string>{"LINKS"});

  auto gone = carry_settings("// [LINKS_START]\nmine\n// [LINKS_END]\n", std::nullopt, "rest\n");
  // A lost block is reported with its brackets, which keeps it apart from a setting of the same
  // name.
  EXPECT_EQ(gone.not_carried, (std::vector<NotCarried>{{"[LINKS]", "gone"}}));

  EXPECT_TRUE(read_config_blocks("// [Links_START]\nx\n// [Links_END]\n").empty());
  EXPECT_TRUE(read_config_blocks("[LINKS_START]\nx\n[LINKS_END]\n").empty());  // not comment lines
  EXPECT_EQ(block_marker_name("  {/* [A_1_START] */}", "_START]"), "A_1");
  EXPECT_EQ(block_marker_name(" * [X][B_END]", "_END]"), "B");
  // Nothing is left between the bracket and the suffix, and an empty name is refused.
  EXPECT_FALSE(block_marker_name("// [_START]", "_START]"));
}

TEST(CarrySettings, OverlappingReplacementsKeepTheFirst) {
  // The block in the new text holds the marked value: both would replace the same bytes.
  const std::string fresh = "// [B_START]\n  a: 1, // [CONFIG:A]\n// [B_END]\n";
  // In the new text the block's content spans bytes 13 to 35 and the value of A bytes 18 to 19.
  // The block comes first and moves the splice to 35, so A starts too early and is reported as
  // "overlap".
  auto r = carry_settings("// [B_START]\n  a: 2, // [CONFIG:A]\n  b: 3,\n// [B_END]\n", std::nullopt, fresh);
  EXPECT_EQ(r.blocks, std::vector<std::string>{"B"});
  EXPECT_EQ(r.not_carried, (std::vector<NotCarried>{{"A", "overlap"}}));
  // The user's 2 arrives all the same, as part of the block's lines.
  EXPECT_EQ(r.text, "// [B_START]\n  a: 2, // [CONFIG:A]\n  b: 3,\n// [B_END]\n");
}

TEST(CarrySettings, ValueKinds) {
  // The near misses matter most: "True" is no literal, "1e" has no exponent digits, "-" has no
  // digits at all, and "0x1F" and "1_000" are not plain decimals.
  const struct { const char* value; const char* kind; } cases[] = {
      {" 'a' ", "string"}, {"`t${x}`", "string"}, {"\"\"", "string"}, {"[1]", "array"}, {"{}", "object"},
      {"true", "bool"},    {"false", "bool"},     {"True", "other"},  {"-1.5e3", "number"}, {"12", "number"},
      {".5", "number"},    {"1e", "other"},       {"0x1F", "other"},  {"1_000", "other"}, {"Infinity", "other"},
      {"NaN", "other"},    {"-", "other"},        {"", "other"},      {"foo()", "other"},
  };
  // The value is added to the failure message, since the line number is the same for each case.
  for (const auto& c : cases) EXPECT_EQ(json_value_kind(c.value), c.kind) << c.value;
}

}  // namespace
}  // namespace wexa
