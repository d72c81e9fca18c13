/*
 * Fixes the exact text that number_text and format_yaml_scalar produce, then checks that the text
 * means the right thing. The tables catch a change of spelling even if the result would still
 * parse. The last test goes the other way: it feeds written values to parse_yaml and compares what
 * comes back, whatever the spelling.
 */
#include "vault/yaml_scalar.h"

#include <gtest/gtest.h>

#include <limits>

#include "vault/front_matter_reader.h"

namespace wexa {
namespace {

TEST(NumberText, IntegersAsDigitsFloatsShortestWithTheExponentRule) {
  // The rows sit on both sides of each switch to an exponent: 1e15 is written out and 1e16 is not,
  // 0.00001 is written out and 0.000001 is not. Whole floats keep ".0", so 3.0 stays distinct from
  // the integer 3. Infinity has no JSON number and becomes null.
  const struct {
    json number;
    const char* want;
  } cases[] = {
      {3, "3"},
      {-42, "-42"},
      {UINT64_MAX, "18446744073709551615"},
      {INT64_MIN, "-9223372036854775808"},
      {2.5, "2.5"},
      {3.0, "3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1e21, "1e+21"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {123456789012345.6, "123456789012345.6"},
      {0.000001, "1e-6"},
      {0.00001, "0.00001"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-300, "-2.5e-300"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.number), c.want) << c.number.dump();
}

TEST(YamlScalar, WritesPlainOnlyWhatReadsBackAsTheSameString) {
  // Most strings differ from a plain one in a single respect, such as a leading digit, a reserved
  // word in mixed case or a space at the end. The containers show the two styles: an array leaves
  // b c unquoted, an object quotes its strings and lists its keys sorted, so b, a comes out as a,
  // b.
  const struct {
    json value;
    const char* want;
  } cases[] = {
      {"Hello world", "Hello world"},
      {"Übung", "Übung"},
      {"_draft", "_draft"},
      {"don't (really) stop!", "don't (really) stop!"},
      {"a/b-c.d?e+f&g", "a/b-c.d?e+f&g"},
      {"2024", "\"2024\""},
      {"yes", "\"yes\""},
      {"Null", "\"Null\""},
      {"OFF", "\"OFF\""},
      {"a: b", "\"a: b\""},
      {"a #b", "\"a #b\""},
      {"trailing ", "\"trailing \""},
      {"nbsp\u00A0", "\"nbsp\u00A0\""},
      {" lead", "\" lead\""},
      {"", "\"\""},
      {"a\nb", "\"a\\nb\""},
      {"tab\there \"q\" \\ \x01", "\"tab\\there \\\"q\\\" \\\\ \\u0001\""},
      {"-x", "\"-x\""},
      {"\u00A9 me", "\"\u00A9 me\""},
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      {3, "3"},
      {2.5, "2.5"},
      {1e21, "1e+21"},
      {0.000001, "1e-6"},
      {0.00001, "0.00001"},
      {1e15, "1000000000000000.0"},
      {json::array({"a", "b c", 1, true}), "[a, b c, 1, true]"},
      {json::array({"a, b", json::array({1, 2})}), "[\"a, b\", [1, 2]]"},
      {json::array(), "[]"},
      {json({{"b", 1}, {"a", "x"}}), "{\"a\":\"x\",\"b\":1}"},
      {json({{"n", 1e-7}, {"l", json::array({1, "y z"})}}), "{\"l\":[1,\"y z\"],\"n\":1e-7}"},
      {json::object(), "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_yaml_scalar(c.value), c.want) << c.value.dump();
}

TEST(YamlScalar, EveryWrittenValueReadsBackAsItself) {
  // The writer's one promise to the patch: the key line parses to the value it was given.
  const json values[] = {"Hello world", "2024", "yes", "a: b", "", "a\nb", "x\ty", "[not a list]", "{x}", "#tag",
                         "*ref", "&anchor", "!tag", "%dir", "@at", "`tick`", "|pipe", ">fold", "'q'", "\"dq\"",
                         "Übung", 3, -7, 2.5, 1e21, 0.000001, nullptr, true, json::array({"a", "b c", 1, true})};
  for (const auto& v : values) {
    // Written after a key, as in front matter, because text such as "a: b" must hold up as a value
    // and not only by itself.
    auto back = parse_yaml("k: " + format_yaml_scalar(v));
    // Stops the test on a parse failure, since the next line dereferences the result.
    ASSERT_TRUE(back) << v.dump();
    // The type counts as well: the string "2024" must not return as a number, nor "yes" as a
    // boolean.
    EXPECT_EQ((*back)["k"], v) << v.dump();
  }
}

}  // namespace
}  // namespace wexa
