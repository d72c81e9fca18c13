/*
 * Pins the rules of the script scanners with short literal inputs, mostly tables of text and
 * expected result. Each test calls one scanner directly, so apart from the astro_script cases no
 * input has its comments stripped first. The failing table row is identified by its own text in
 * the message.
 */
#include "project/source/script_scan.h"

#include <gtest/gtest.h>

namespace wexa {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ImportBinding; inside the unnamed namespace below it would not be found that way.
inline void PrintTo(const ImportBinding& b, std::ostream* os) { *os << "(" << b.local << ", " << b.imported << ", " << b.source << ")"; }

namespace {

// The expected scripts begin with the rest of the opening fence line, often just its line feed,
// and end with the line feed before the closing fence. The "----" row shows that a longer run of
// dashes does not close the script.
TEST(AstroScript, FindsTheFencedScript) {
  const struct { const char* path; const char* text; const char* want; } cases[] = {
      {"a.astro", "---\nconst a = 1; // c\n---\n<p>{a}</p>", "\nconst a = 1; \n"},
      {"a.astro", "\xEF\xBB\xBF\n\n  ---\nconst a = 1;\n  ---  \n<p/>", "\nconst a = 1;\n"},
      {"a.ASTRO", "--- x\ny\n", " x\ny\n"},  // no closing fence: all after the dashes
      {"a.astro", "-- -\nconst a = 1;", "-- -\nconst a = 1;"},
      {"a.ts", "---\nconst a = 1;\n---\n", "---\nconst a = 1;\n---\n"},
      {"dir.astro/.astro", "---\na\n---\n", "---\na\n---\n"},  // a name whose only dot leads it has no extension
      {"a.astro", "---\na\n----\nb\n---\nc", "\na\n----\nb\n"},
      {"a.astro", "---", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(astro_script(c.path, c.text), c.want) << c.text;
}

TEST(FindDeclaration, ColumnZeroLinesOnly) {
  const char* text =
      "import x from 'y';\n"
      "export async function getStaticPaths() {\n"
      "  const a = 1;\n"
      "\n"
      "}\n"
      "  const indented = 2;\n"
      "const food = 1;\n"
      "export const foo<T> = 2;\n"
      "export default function Page() {}\n"
      "let  gen = function* () {};\n"
      "export function* walk() {}\n";
  // The indented const belongs to this block because only a line starting at column 0 with an
  // identifier character ends it.
  EXPECT_EQ(find_declaration(text, "getStaticPaths"),
            "export async function getStaticPaths() {\n  const a = 1;\n\n}\n  const indented = 2;\n");
  // "food" stands on an earlier line and contains "foo", so this also checks that the search goes
  // on after a rejected line.
  EXPECT_EQ(find_declaration(text, "foo"), "export const foo<T> = 2;\n");
  EXPECT_EQ(find_declaration(text, "default"), "export default function Page() {}\n");
  EXPECT_EQ(find_declaration(text, "walk"), "export function* walk() {}\n");
  EXPECT_EQ(find_declaration(text, "gen"), "let  gen = function* () {};\n");
  EXPECT_EQ(find_declaration(text, "indented"), std::nullopt);
  EXPECT_EQ(find_declaration(text, "fo"), std::nullopt);
  // A class is not among the declaring keywords, so even an exported one gives nothing.
  EXPECT_EQ(find_declaration("export class Foo {}\n", "Foo"), std::nullopt);
  EXPECT_EQ(find_declaration("  export default 1\n", "default"), std::nullopt);
}

// Rows with an empty list are statements that bind nothing or that break a rule, such as an
// unclosed specifier or code before the import on its line.
TEST(ParseImports, StatementRules) {
  using B = std::vector<ImportBinding>;
  const struct { const char* script; B want; } cases[] = {
      {"import type { A } from 'x'", {}},
      {"import { type A, b as c } from 'x'", {{"c", "b", "x"}}},
      {"import D, * as ns from 'x'", {{"D", "default", "x"}, {"ns", "*", "x"}}},
      {"import 'x'", {}},
      {"import('x')", {}},
      {"const m = import.meta.env;", {}},
      {"foo() import a from 'x'", {}},
      {"foo(); import a from 'x'", {{"a", "default", "x"}}},
      {"foo();\timport a from \"x\"", {{"a", "default", "x"}}},
      {"import {\n  a,\n  b as c,\n} from 'x';\nimport d from 'y'",
       {{"a", "a", "x"}, {"c", "b", "x"}, {"d", "default", "y"}}},
      {"import { fromage } from 'x'", {{"fromage", "fromage", "x"}}},
      {"import x from 'unclosed", {}},
      {"import 'a-b' from", {}},
      {"import {default as X} from './y.astro'", {{"X", "default", "./y.astro"}}},
      {"import a-b from 'x'", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_imports(c.script), c.want) << c.script;
}

TEST(CalledIdentifiers, PlainAndOneLevelMemberCalls) {
  using V = std::vector<std::string>;
  // "if" and "await" are not recorded, and a.b.c is dropped for having two receivers.
  EXPECT_EQ(called_identifiers("if (a) { await getPosts(); x.map(f); a.b.c(); }"), (V{"getPosts", "x.map"}));
  // White space, even a line feed, may separate a name from its parenthesis, and "new Date()"
  // records Date although "new" itself is a keyword.
  EXPECT_EQ(called_identifiers("f(); f (); g\n(); ).h(); new Date(); typeof x()"), (V{"f", "g", "Date", "x"}));
  EXPECT_EQ(called_identifiers("utils.getPosts(); utils.getPosts()"), (V{"utils.getPosts"}));
  EXPECT_EQ(called_identifiers("f"), V{});
  EXPECT_EQ(called_identifiers("1f(); a1()"), (V{"a1"}));
}

// The negative cases fix the word borders: "render" without a call, "ContentList" and "MyContent"
// are no signs, and a bare "Content" counts in the script but not in the page text.
TEST(RendersEntryContent, ThreeSigns) {
  EXPECT_TRUE(renders_entry_content("const { Content } = await entry.render();", ""));
  EXPECT_TRUE(renders_entry_content("await render (entry)", ""));
  EXPECT_TRUE(renders_entry_content("const C = Content;", ""));
  EXPECT_TRUE(renders_entry_content("", "<Content />"));
  EXPECT_TRUE(renders_entry_content("", "{post.Content}"));
  EXPECT_FALSE(renders_entry_content("", "Content at the start"));
  EXPECT_FALSE(renders_entry_content("renderer(); const x = render;", "<ContentList/> MyContent"));
}

}  // namespace
}  // namespace wexa
