#include "project/source/component_props.h"

#include <gtest/gtest.h>

#include "project/source/js_syntax.h"

namespace wexa {

inline void PrintTo(const ComponentProp& p, std::ostream* os) {
  *os << p.name << ": " << p.type << (p.optional ? " (optional)" : "") << (p.default_value ? " = " + *p.default_value : "");
}

namespace {

using P = std::vector<ComponentProp>;
using std::nullopt;

ComponentProp typed(const char* name, const char* type, bool optional = false) {
  return {name, type, optional, nullopt};
}

TEST(FindPropsDeclaration, ReadsMemberLines) {
  EXPECT_EQ(find_props_declaration("interface Props {\n  title: string;\n  subtitle?: string;\n  readonly tags: string[];\n}", "Card"),
            (P{typed("title", "string"), typed("subtitle", "string", true), typed("tags", "string[]")}));
  EXPECT_EQ(find_props_declaration("interface Props { title: string; subtitle?: string }", "Card"),
            (P{typed("title", "string; subtitle?: string")}));
  EXPECT_EQ(find_props_declaration("type Props = {\n  onClick: (e: Event) => void;\n  render(): void;\n"
                                   "  get<T>: X;\n  // c: x\n  * d: y\n  [k: string]: z\n  multi:\n    string;\n"
                                   "  ok ? : a:b,;\n  'quoted': q\n}", "X"),
            (P{typed("onClick", "(e: Event) => void"), typed("multi", "unknown"), typed("ok", "a:b,", true)}));
  // The body is not tracked for depth: members of a nested type are read as props too.
  EXPECT_EQ(find_props_declaration("type Props = {\n  a: {\n    b: number;\n  };\n}", "X"),
            (P{typed("a", "{"), typed("b", "number")}));
  EXPECT_EQ(find_props_declaration("type Props = A & B;", "X"), nullopt);
  EXPECT_EQ(find_props_declaration("const x = 1;", "X"), nullopt);
}

TEST(FindPropsDeclaration, CandidateOrder) {
  // Both rank 0: the one met first wins. BaseProps ranks 2 and is read only when both give nothing.
  const char* two = "interface CardProps {\n a: string\n}\ninterface Props {\n b: string\n}\ninterface BaseProps {\n c: x\n}";
  EXPECT_EQ(find_props_declaration(two, "Card"), (P{typed("a", "string")}));
  const char* base = "interface CardProps {}\ninterface Props {}\ninterface BaseProps {\n c: x\n}";
  EXPECT_EQ(find_props_declaration(base, "Card"), (P{typed("c", "x")}));
  // Within one rank, every "interface " comes before any "type ".
  const char* kinds = "type Props = {\n t: x\n}\ninterface Props {\n i: x\n}";
  EXPECT_EQ(find_props_declaration(kinds, "Card"), (P{typed("i", "x")}));
  // A name beginning with the component ranks before other names.
  const char* ranks = "type OtherProps = {\n o: x\n}\ntype CardItemProps = {\n c: x\n}";
  EXPECT_EQ(find_props_declaration(ranks, "Card"), (P{typed("c", "x")}));
  // A type with no braces of its own reads the next block in the text, whatever it is.
  EXPECT_EQ(find_props_declaration("type Props = A & B;\nconst {\n  text,\n  class: customClass,\n} = f(Astro.props);", "Badge"),
            (P{typed("class", "customClass")}));
  // No white space is skipped after the keyword; Unicode letters belong to the name.
  EXPECT_EQ(find_props_declaration("interface  Props {\n a: x\n}", "C"), nullopt);
  EXPECT_EQ(find_props_declaration("type ÄProps = {\n a: x\n}", "Ä"), (P{typed("a", "x")}));
}

TEST(ParseDestructuredProps, PiecesDefaultsAndRenames) {
  EXPECT_EQ(parse_destructured_props(" title, size = 'md', ...rest "),
            (P{typed("title", "unknown"), {"size", "unknown", true, "'md'"}}));
  EXPECT_EQ(parse_destructured_props("title: heading"), (P{typed("title", "unknown")}));
  EXPECT_EQ(parse_destructured_props("a = f(1, 2), b = { x: 1, y: 2 }, c = [1, 2], d ="),
            (P{{"a", "unknown", true, "f(1, 2)"}, {"b", "unknown", true, "{ x: 1, y: 2 }"},
               {"c", "unknown", true, "[1, 2]"}, {"d", "unknown", true, ""}}));
  EXPECT_EQ(parse_destructured_props("'aria-label': aria, 1x, ..., ..r"), P{});
  // The ">" of an arrow lowers the depth like a closer, so a comma inside what follows splits.
  EXPECT_EQ(parse_destructured_props("cb = (a) => [a, b], c"),
            (P{{"cb", "unknown", true, "(a) => [a"}, typed("c", "unknown")}));
}

TEST(FindMatchingBrace, CountsEveryBrace) {
  EXPECT_EQ(find_matching_brace("x { a { b } c } d", 0), " a { b } c ");
  EXPECT_EQ(find_matching_brace("{ '}' }", 0), " '");
  EXPECT_EQ(find_matching_brace("{ never", 0), nullopt);
  EXPECT_EQ(find_matching_brace("{a} {b}", 1), "b");
  EXPECT_EQ(find_matching_brace("{a}", 9), nullopt);
}

TEST(IsJsIdentifier, AsciiAndUnicode) {
  for (const char* yes : {"$el", "_x", "ÄÖ", "a1", "x٣", "ǅa"}) EXPECT_TRUE(is_js_identifier(yes)) << yes;
  for (const char* no : {"", "1abc", "aria-label", "a b", "٣x", "a\xff"}) EXPECT_FALSE(is_js_identifier(no)) << no;
}

}  // namespace
}  // namespace wexa
