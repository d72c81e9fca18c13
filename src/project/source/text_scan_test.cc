#include "project/source/text_scan.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(StripComments, KeepsLiteralsAndDropsCommentsWholly) {
  const struct { const char* text; const char* want; } cases[] = {
      {"const u = 'https://x.test'; // note\nnext", "const u = 'https://x.test'; \nnext"},
      {"a/* block */b", "ab"},
      {"a /* never closed\nb", "a "},
      {"x // tail", "x "},
      {"<p>a<!---->b</p>", "<p>ab</p>"},
      {"a<!--->b\nc-->", "a"},  // the opener's dashes never close it: the first "-->" is after "c"
      {"a<!--->b", "a"},
      {"a<!-- c -->b", "ab"},
      {"s = \"he said \\\"//no\\\"\" // yes", "s = \"he said \\\"//no\\\"\" "},
      {"`line\n// kept ${x}` // gone", "`line\n// kept ${x}` "},
      // An apostrophe in running text opens a literal that hides later comments until it closes.
      {"<p>Don't</p> // c1\n/* c2 */ it's", "<p>Don't</p> // c1\n/* c2 */ it's"},
      {"/a/ < b / c", "/a/ < b / c"},
      {"é/*x*/ü", "éü"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_comments(c.text), c.want) << c.text;
}

TEST(FindIdentifier, WholeWordsWithoutOverlap) {
  using V = std::vector<std::size_t>;
  EXPECT_EQ(find_identifier("database base $base base2", "base"), V{9});
  EXPECT_EQ(find_identifier("aaa", "aa"), V{});
  EXPECT_EQ(find_identifier("aa aa", "aa"), (V{0, 3}));
  EXPECT_EQ(find_identifier("base:x,base", "base"), (V{0, 7}));
  EXPECT_EQ(find_identifier("ébase base", "base"), (V{2, 7}));  // a non-ASCII byte is not an identifier character
  EXPECT_EQ(find_identifier("anything", ""), V{});
}

}  // namespace
}  // namespace wexa
