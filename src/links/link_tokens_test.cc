/*
 * Runs the line scanners over tables of short lines and compares the text their spans cut out,
 * then walks one small note and checks each line's text, number, offset and scanned flag.
 */
#include "links/link_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace wexa {
namespace {

// Turns spans back into text, so a wrong offset shows up as a wrong string.
std::vector<std::string> targets(std::string_view line) {
  std::vector<std::string> out;
  for (auto s : find_markdown_link_targets(line)) out.emplace_back(line.substr(s.start, s.end - s.start));
  return out;
}

// Puts '!' before an embed, so one string checks both span and flag.
std::vector<std::string> wikis(std::string_view line) {
  std::vector<std::string> out;
  for (auto s : find_wikilinks(line))
    out.push_back((s.embed ? "!" : "") + std::string(line.substr(s.start, s.end - s.start)));
  return out;
}

using Strings = std::vector<std::string>;

TEST(LinkTokens, FindsMarkdownDestinationsAndWikiTargets) {
  const struct {
    const char* line;
    Strings want;
  } markdown[] = {
      {"[a](b) [c](d)", {"b", "d"}},
      {"[a](notes/a_(b).md)", {"notes/a_(b).md"}},
      {"[a](b [c](d)", {}},
      {"[a](<my note.md>)", {"my note.md"}},
      {"[a](<>)", {}},
      {"[a](<x [b](y)", {"y"}},
      {"![x](img.png \"A title\")", {"img.png"}},
      {"[a]( b)", {}},
      {"[a](b\u00A0c)", {"b"}},
      {"x](", {}},
  };
  // In "[a](b [c](d)" the inner '(' uses up the only ')', so the first link never closes and the
  // line yields nothing.
  for (const auto& c : markdown) EXPECT_EQ(targets(c.line), c.want) << c.line;

  const struct {
    const char* line;
    Strings want;
  } wiki[] = {
      {"![[Photo.png|300]]", {"!Photo.png"}},
      {"[[Note#Part|shown]]", {"Note"}},
      {"[[a]] [[b]]", {"a", "b"}},
      {"[[a", {}},
      {"[[#Heading]] [[|alias]]", {}},
      {"[[ spaced ]]", {" spaced "}},
  };
  for (const auto& c : wiki) EXPECT_EQ(wikis(c.line), c.want) << c.line;

  for (auto [target, non_note] : std::initializer_list<std::pair<const char*, bool>>{
           {"https://example.com/a", true}, {"//cdn/a.png", true}, {"#top", true}, {"C:/notes/a.md", true},
           {"mailto:a", true}, {"", true}, {"a.md#x:y", false}, {"notes/a.md", false}})
    EXPECT_EQ(is_non_note_target(target), non_note) << target;
}

TEST(LinkTokens, EitherFenceKindClosesEitherAndEveryLineCounts) {
  // "  ~~~~" opens a second fence that never closes, so the last line is not scanned. It also has
  // no '\n', so its '\r' stays.
  LineWalk walk("a\r\n```js\nin\n~~~\nb\n  ~~~~\nc\r");
  std::vector<std::tuple<std::string, std::uint32_t, std::size_t, bool>> got;
  for (NoteLine line; walk.next(line);) got.emplace_back(std::string(line.text), line.number, line.offset, line.scanned);
  const std::vector<std::tuple<std::string, std::uint32_t, std::size_t, bool>> want = {
      {"a", 1, 0, true},    {"```js", 2, 3, false}, {"in", 3, 9, false}, {"~~~", 4, 12, false},
      {"b", 5, 16, true}, {"  ~~~~", 6, 18, false}, {"c\r", 7, 25, false},
  };
  EXPECT_EQ(got, want);
  // Empty text has no lines at all, not one empty line.
  LineWalk empty("");
  NoteLine line;
  EXPECT_FALSE(empty.next(line));
}

}  // namespace
}  // namespace wexa
