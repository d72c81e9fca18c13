/*
 * Checks the block-wise scans against plain standard ones: string_view::find, a count built on it,
 * and std::count. Two tests use generated text with fixed seeds, so a failure comes back on the
 * next run. The other two walk the lengths and positions where a block of sixteen bytes or a
 * byte-wide counter ends.
 */
#include "links/byte_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace wexa {
namespace {

// Steps past each match, so "aa" counts once in "aaa". The term must not be empty, or the step
// would be zero and the loop endless.
std::size_t count_by_find(std::string_view text, std::string_view term) {
  std::size_t n = 0;
  for (std::size_t at = text.find(term); at != std::string_view::npos; at = text.find(term, at + term.size())) ++n;
  return n;
}

TEST(ByteFind, AnswersAsFindDoesAtEveryStartOverGeneratedText) {
  // A small alphabet makes near-matches common: first and last bytes right, middle wrong.
  std::mt19937 random(7);
  // The last two bytes are above 0x7F, which are negative where char is signed.
  const std::string alphabet = "aab\n\x80\xC3";
  for (int round = 0; round < 400; ++round) {
    // Up to 69 bytes: from no full block to four and a rest.
    std::string text(random() % 70, ' ');
    for (auto& c : text) c = alphabet[random() % alphabet.size()];
    std::string term(1 + random() % 5, ' ');
    for (auto& c : term) c = alphabet[random() % alphabet.size()];
    // Goes one past the end, where find answers npos even for an empty term.
    for (std::size_t from = 0; from <= text.size() + 1; ++from)
      ASSERT_EQ(find_bytes(text, term, from), std::string_view(text).find(term, from)) << text << " / " << term << " @" << from;
    ASSERT_EQ(find_bytes(text, "", text.size()), text.size());
    ASSERT_EQ(count_bytes(text, term), count_by_find(text, term)) << text << " / " << term;
    for (std::size_t from = 0; from <= text.size(); ++from)
      ASSERT_EQ(count_byte(std::string_view(text).substr(from), '\n'),
                static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n')));
  }
}

TEST(ByteFind, CountsAsFindDoesOverLongTextWithOverlappingPlaces) {
  // Runs of one letter put overlapping places in every block of sixteen and across the blocks'
  // edges; each counted match must end before the next one counted starts.
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {"a", "aa", "aaa", "ab", "b", "the", "th", "\n", "aaaaaaaaaaaaaaaaaaa", "x"};
  const std::vector<std::string> terms = {"aa", "aaa", "aba", "the", "aaaaaaaaaaaaaaaaaaaaa", "ab", "ba"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (unsigned n = random() % 120; n > 0; --n) text += pieces[random() % pieces.size()];
    // In "aaaaa" the term "aa" stands at 0, 1, 2 and 3, but only 0 and 2 count.
    for (const auto& term : terms) ASSERT_EQ(count_bytes(text, term), count_by_find(text, term)) << text << " / " << term;
  }
}

TEST(ByteFind, CountsBytesPastWhatOneByteOfCountsHolds) {
  // 4080 is 255 blocks of 16, the most one round of byte counters holds; 4096 needs a second
  // round, and 70001 leaves one byte for the plain loop.
  for (std::size_t len : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{4080}, std::size_t{4096},
                          std::size_t{70001}}) {
    EXPECT_EQ(count_byte(std::string(len, '\n'), '\n'), len);
    EXPECT_EQ(count_byte(std::string(len, 'x'), '\n'), 0u);
  }
}

TEST(ByteFind, FindsAtTheVeryEndAndAcrossEverySixteenByteBoundary) {
  for (std::size_t len = 2; len <= 40; ++len) {
    std::string text(len, 'x');
    for (std::size_t at = 0; at + 2 <= len; ++at) {
      std::string t = text;
      t[at] = 't';
      t[at + 1] = 'h';
      EXPECT_EQ(find_bytes(t, "th"), at) << len << " " << at;
      // "thx" needs an 'x' after the pair, so with the pair at the very end it must not be found,
      // nor read past the text.
      EXPECT_EQ(find_bytes(t, "thx"), at + 2 < len ? at : std::string_view::npos) << len << " " << at;
    }
  }
}

}  // namespace
}  // namespace wexa
