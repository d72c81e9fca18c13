/*
 * Checks constant evaluation from the outside, by writing modules and JSON files to a temporary
 * site and comparing the result as compact JSON, with "?" for undetermined. The tables
 * deliberately set "?" against "null", because the evaluator must not confuse what it cannot tell
 * with what it knows to be absent. The text helpers for conditionals and initializers are tested
 * directly, without a site.
 */
#include "project/resolve/js_value.h"

#include <gtest/gtest.h>

#include "project/source/script_scan.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;
using nlohmann::json;

// The value as compact JSON, "?" when undetermined.
std::string value_text(const TempDir& site, std::string_view expression, std::string_view module_rel) {
  SiteFiles files(site.path());
  ResolutionContext ctx{site.path(), {}, files};
  auto path = site / module_rel;
  const std::string* text = files.read_limited(path);
  // A module that cannot be read leaves an empty script, in which no name resolves. The string is
  // a local because the scope passed below only views it.
  std::string script = text ? astro_script(path.string(), *text) : "";
  auto value = evaluate_js_value(expression, {script, path.parent_path()}, ctx, 0);
  return value ? value->dump() : "?";
}

TEST(EvaluateJsValue, LiteralsAndOperators) {
  TempDir site;
  site.write("m.ts", "const yes = true;\n");
  const struct {
    const char* expr;
    const char* want;
  } cases[] = {
      {"'a' as const", "\"a\""},   {"\"x\";;", "\"x\""},   {"`t`", "\"t\""},
      {"`a${b}`", "?"},            {"1e3", "1000.0"},      {"+2.5", "2.5"},
      {"-0.5e-1", "-0.05"},        {"Infinity", "?"},      {"NaN", "?"},
      {"0x10", "?"},               {"1_000", "?"},         {"!0", "true"},
      {"!''", "true"},             {"!'a'", "false"},      {"!x", "?"},
      {"null", "null"},            {"undefined", "null"},  {"false", "false"},
      {"yes ? 'a' : 'b'", "\"a\""}, {"0 ? 'a' : 1 ? 'b' : 'c'", "\"b\""},
      {"x?.y ?? 'z'", "?"},        {"process.env.X", "?"}, {"", "?"},
  };
  // Numbers are held as doubles, so `1e3` prints as "1000.0". `!x` is "?" rather than "true"
  // because x is not declared in m.ts.
  for (const auto& c : cases) EXPECT_EQ(value_text(site, c.expr, "m.ts"), c.want) << c.expr;
}

TEST(EvaluateJsValue, DeclarationsSpreadsDestructuringAndImports) {
  TempDir site;
  site.write("src/site.json", R"({"title": "From JSON", "nested": {"n": 3}, "list": [1, 2]})");
  site.write("src/bad.json", "{ nope");
  site.write("src/base.ts", "export const BASE = { description: \"B\", author: { name: 'Ann' } };\n"
                            "export default { flag: true };\n");
  // The names cover each way to reach a value: spreads around a written key, a renamed and a
  // defaulted destructuring, a call wrapping an object, and default, named and namespace imports.
  // The last three declarations refer to themselves or each other.
  site.write("src/config.ts",
             "import data from './site.json';\n"
             "import bad from './bad.json';\n"
             "import { BASE } from './base';\n"
             "import * as ns from './base.ts';\n"
             "import fallback from './base';\n"
             "import missing from './nowhere';\n"
             "const SITE = { ...BASE, title: \"A\", ...EMPTY };\n"
             "const EMPTY = {};\n"
             "const PLAIN = { a: 1 };\n"
             "const { author: writer, title = 'x' } = SITE;\n"
             "const CONFIG = defineConfig({ site: 'https://x.test', i18n: { defaultLocale: LOCALE } });\n"
             "const LOCALE = 'en';\n"
             "const SELF = SELF.next;\n"
             "const LOOP_A = LOOP_B;\n"
             "const LOOP_B = LOOP_A;\n");
  const struct {
    const char* expr;
    const char* want;
  } cases[] = {
      {"SITE.title", "\"A\""},
      {"SITE.description", "\"B\""},
      {"SITE.other", "?"},
      {"PLAIN.missing", "null"},
      {"SITE.author.name", "\"Ann\""},
      {"writer.name", "\"Ann\""},
      {"title", "\"A\""},
      {"data.title", "\"From JSON\""},
      {"data.nested", "{\"n\":3}"},
      {"data.list", "[1,2]"},
      {"data.nope.x", "null"},
      {"bad.title", "?"},
      {"ns.BASE.description", "\"B\""},
      {"ns", "?"},
      {"fallback.flag", "true"},
      {"missing.x", "?"},
      {"CONFIG.site", "\"https://x.test\""},
      {"CONFIG.i18n.defaultLocale", "\"en\""},
      {"SELF", "?"},
      {"LOOP_A", "?"},
  };
  // `SITE.other` is "?" because SITE has spreads that might supply it, while `PLAIN.missing` is
  // null because PLAIN shows all its keys. `writer.name` turns into `SITE.author.name`, finds
  // nothing in EMPTY and gets 'Ann' from BASE. `bad.title` is "?" since its file does not parse,
  // unlike `data.nope.x`, which is a miss in a readable file.
  for (const auto& c : cases) EXPECT_EQ(value_text(site, c.expr, "src/config.ts"), c.want) << c.expr;
}

TEST(SplitTernary, NestingQuotesAndOptionalChaining) {
  // Holds a `?.`, a conditional inside parentheses and quoted `:` and `?`, none of which may move
  // the split.
  auto t = split_ternary("a?.b ? (c ? 1 : 2) : x ? ':' : '?'");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->condition, "a?.b ");
  EXPECT_EQ(t->then_branch, " (c ? 1 : 2) ");
  // The right-nested conditional stays whole in the else branch, and the spaces around each part
  // are kept.
  EXPECT_EQ(t->else_branch, " x ? ':' : '?'");
  EXPECT_FALSE(split_ternary("a ?? b"));
  // A colon with no `?` open before it splits nothing.
  EXPECT_FALSE(split_ternary("{ a: 1 }"));
}

TEST(DeclarationInitializer, SkipsComparisonsAndArrows) {
  EXPECT_EQ(declaration_initializer("export default  { a: 1 };\n"), "{ a: 1 }");
  EXPECT_EQ(declaration_initializer("const f = (a) => a == 1;;"), "(a) => a == 1");
  // `!==`, `>=` and the lack of any assignment leave nothing to return.
  EXPECT_EQ(declaration_initializer("function f(a) { return a !== 1 || a >= 2 }"), std::nullopt);
  EXPECT_EQ(declaration_initializer("   "), std::nullopt);
}

}  // namespace
}  // namespace wexa
