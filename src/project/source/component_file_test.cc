/*
 * Tests component names, component parsing and the JSON form. Most parse cases write a small
 * source file into a temporary directory and run parse_component_file with its default reader, so
 * name checks, reading, props and import path are exercised together. Props are compared as whole
 * lists, so order, type, optional flag and default all count.
 */
#include "project/source/component_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {

// Stands in the namespace of ComponentProp, outside the unnamed one, because GoogleTest finds
// PrintTo by argument-dependent lookup. A failed comparison then shows text such as size: unknown
// (optional) = 'md'.
inline void PrintTo(const ComponentProp& p, std::ostream* os) {
  *os << p.name << ": " << p.type << (p.optional ? " (optional)" : "") << (p.default_value ? " = " + *p.default_value : "");
}

namespace {

using testing::TempDir;
using P = std::vector<ComponentProp>;

ComponentProp typed(const char* name, const char* type, bool optional = false) {
  return {name, type, optional, std::nullopt};
}

std::optional<ComponentInfo> parse(const TempDir& root, const char* rel, const char* text,
                                   const std::vector<PathAlias>& aliases = {}) {
  return parse_component_file(root.write(rel, text), root.path(), aliases, 42);
}

TEST(ComponentName, PiecesAreUpperCasedAndJoined) {
  // A dot is no separator, so Card.test stays whole, and ß grows to two letters when upper-cased.
  const struct { const char* stem; const char* want; } cases[] = {
      {"my-card", "MyCard"}, {"card_list item", "CardListItem"}, {"Card.test", "Card.test"},
      {"--", ""},           {"ßtraße", "SStraße"},             {"élan-vital", "ÉlanVital"},
  };
  for (const auto& c : cases) EXPECT_EQ(component_name(c.stem), c.want) << c.stem;
}

TEST(ParseComponentFile, AstroReading) {
  TempDir root;
  // Both prop sources are present here and the interface wins: the declared types and subtitle
  // could not come from the destructuring, which names title alone.
  auto card = parse(root, "src/components/my-card.astro",
                    "---\ninterface Props {\n  title: string;\n  subtitle?: string;\n}\nconst { title } = Astro.props;\n---\n"
                    "<div><slot /></div>\n");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->name, "MyCard");
  EXPECT_EQ(card->framework, "astro");
  EXPECT_EQ(card->props, (P{typed("title", "string"), typed("subtitle", "string", true)}));
  EXPECT_TRUE(card->accepts_children);
  EXPECT_EQ(card->file_path, (root / "src/components/my-card.astro").string());
  EXPECT_EQ(card->import_path, "src/components/my-card.astro");
  EXPECT_EQ(card->modified_ms, 42u);

  auto destructured = parse(root, "A.astro", "---\nconst { title, size = 'md', ...rest } = Astro.props;\n---\n<p/>");
  ASSERT_TRUE(destructured);
  EXPECT_EQ(destructured->props, (P{typed("title", "unknown"), {"size", "unknown", true, "'md'"}}));
  EXPECT_FALSE(destructured->accepts_children);

  // A rename keeps the name before the colon, and unlike in React files children stays in the
  // list.
  auto renamed = parse(root, "B.astro", "---\nconst { title: heading, children } = Astro.props\n---\n");
  EXPECT_EQ(renamed->props, (P{typed("title", "unknown"), typed("children", "unknown")}));

  // Without fences the script is empty and the template is everything.
  auto bare = parse(root, "C.ASTRO", "<div><slot/></div>\n<script>const { a } = Astro.props;</script>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->framework, "astro");
  EXPECT_EQ(bare->props, P{});
  EXPECT_TRUE(bare->accepts_children);

  // Nothing is destructured: the text before '=' ends in props, not in '}', so the list stays
  // empty.
  EXPECT_EQ(parse(root, "D.astro", "---\nconst props = Astro.props;\n---\n")->props, P{});
}

TEST(ParseComponentFile, ReactReading) {
  TempDir root;
  // The alias puts ~/ in place of src/, and the .tsx ending is dropped, whereas the .astro import
  // path above keeps its ending.
  auto hero = parse(root, "src/Hero.tsx",
                    "export default function Hero({ title, children }) {\n  return <h1>{title}{children}</h1>;\n}\n",
                    {{"~/", "src/"}});
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->framework, "react");
  EXPECT_EQ(hero->props, (P{typed("title", "unknown")}));
  EXPECT_TRUE(hero->accepts_children);
  EXPECT_EQ(hero->import_path, "~/Hero");

  // After "type " comes a brace here, not a name ending in Props, so no declaration is found;
  // accepts_children rests on the PropsWithChildren text alone.
  auto wrapped = parse(root, "W.jsx", "import type { PropsWithChildren } from 'react';\nconst W = () => (<div/>);\n");
  EXPECT_EQ(wrapped->props, P{});
  EXPECT_TRUE(wrapped->accepts_children);

  auto typed_props = parse(root, "Btn.tsx", "type BtnProps = {\n  label: string;\n  children?: ReactNode;\n};\n");
  EXPECT_EQ(typed_props->props, (P{typed("label", "string")}));
  EXPECT_TRUE(typed_props->accepts_children);

  auto arrow = parse(root, "Arrow.jsx", "const Arrow = ({ dir = 'left' }) => <i/>;\n");
  EXPECT_EQ(arrow->props, (P{{"dir", "unknown", true, "'left'"}}));
}

TEST(ParseComponentFile, WhatIsNotAComponent) {
  TempDir root;
  EXPECT_FALSE(parse(root, "noext", "<slot/>"));
  // Both characters of the stem are separators, so no piece is left to make a name.
  EXPECT_FALSE(parse(root, "-_.astro", "<slot/>"));
  EXPECT_FALSE(parse(root, "bad.astro", "<p>\xff</p>"));
  EXPECT_FALSE(parse_component_file(root / "missing.astro", root.path(), {}, 0));
  // A backslash is a name character here: the relative path keeps it.
  EXPECT_EQ(parse(root, "a\\b.astro", "<p/>")->import_path, "a\\b.astro");
  // Outside the root: no relative path to map.
  TempDir other;
  EXPECT_EQ(parse_component_file(other.write("X.astro", ""), root.path(), {}, 0)->import_path, "");
}

TEST(ComponentJson, KeyOrderAndAbsentDefault) {
  ComponentInfo info{"Card", "/s/Card.astro", "~/Card.astro", "astro",
                     {typed("title", "string"), {"size", "unknown", true, "'md'"}}, true, 7};
  // Compared as dumped text, so key order counts, and so does the missing default key of title.
  EXPECT_EQ(component_json(info).dump(),
            R"({"name":"Card","filePath":"/s/Card.astro","importPath":"~/Card.astro","framework":"astro",)"
            R"("props":[{"name":"title","type":"string","optional":false},)"
            R"({"name":"size","type":"unknown","optional":true,"default":"'md'"}],"acceptsChildren":true,"modifiedMs":7})");
}

}  // namespace
}  // namespace wexa
