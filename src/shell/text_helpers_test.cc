/*
 * Holds the text helpers to exact answers: reading files up to a limit, lower-casing Unicode,
 * finding markers, comments and values in a line, and tidying command output. The line scanners
 * are run over tables of inputs and wanted results. The two generated tests compare with a simpler
 * reference instead, a byte-by-byte loop for ASCII runs and ICU for whole texts. Their random
 * engines have constant seeds, so a failing round comes back on the next run.
 */
#include "shell/text_helpers.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/utf16.h>

#include <random>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::TempDir;

TEST(ReadTextLimited, CutsAtTheLimitAndDropsOneBom) {
  TempDir dir;
  std::string big(600'000, 'a');
  // 'z' is the last byte inside the limit and 'y' the first one outside, so a cut that is off by
  // one either way changes the answer.
  big[511'999] = 'z';
  big[512'000] = 'y';
  EXPECT_EQ(read_text_limited(dir.write("big.txt", big), 512'000), std::string(511'999, 'a') + "z");

  // Only the first of the two byte order marks is dropped; the second is ordinary text and comes
  // back as U+FEFF.
  EXPECT_EQ(read_text_limited(dir.write("bom.txt", "\xEF\xBB\xBF\xEF\xBB\xBFhi"), 100), "\uFEFFhi");
  // The literal is split because a hex escape would otherwise take the 'b' as one more digit.
  EXPECT_EQ(read_text_limited(dir.write("bad.txt", "a\xFF" "b"), 100), "a\uFFFDb");
  // A cut inside a character leaves one replacement character.
  EXPECT_EQ(read_text_limited(dir.write("cut.txt", "ab\xC3\xA9"), 3), "ab\uFFFD");
  // A missing file and a directory both answer nothing, which a caller can tell from the empty
  // text of an empty file.
  EXPECT_EQ(read_text_limited(dir / "missing.txt", 100), std::nullopt);
  EXPECT_EQ(read_text_limited(dir.path(), 100), std::nullopt);
}

TEST(UnicodeLower, UsesFullMapping) {
  // A per-character table could not pass this: the last Σ of a word becomes ς, and İ becomes two
  // code points, i and a combining dot.
  EXPECT_EQ(unicode_lower("ÄÖ ΟΔΟΣ İ"), "äö οδος i\u0307");
  EXPECT_TRUE(is_valid_utf8("é中"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(NextNonAscii, AnswersTheFirstByteWithItsTopBitSetFromEveryStartAndLowersTheRunBefore) {
  // Texts long enough for sixteen and eight bytes at a time, the byte anywhere in a block, and
  // the bytes around the capitals ('@' and '[' beside 'A' and 'Z').
  std::mt19937 random(5);
  const std::string ascii = "aAzZ@[`{ 09\n";
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 80, 'a');
    for (auto& c : text) c = ascii[random() % ascii.size()];
    // Up to two bytes get a value from 0x80 to 0xFF. They need not form valid UTF-8, as only the
    // top bit counts here.
    for (unsigned n = random() % 3; n > 0 && !text.empty(); --n) text[random() % text.size()] = static_cast<char>(0x80 + random() % 128);
    // The start equal to the size is included: the answer is then the size itself and nothing is
    // appended.
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t want = from;
      while (want < text.size() && static_cast<unsigned char>(text[want]) < 0x80) ++want;
      ASSERT_EQ(next_non_ascii(text, from), want) << round << " @" << from;
      // The capital Q stands for output that is already there. It must stay a capital, which is
      // why the loop below starts at 1.
      std::string lowered = "Q";
      ASSERT_EQ(append_ascii_lower_run(text, from, lowered), want);
      std::string want_lowered = "Q" + text.substr(from, want - from);
      for (std::size_t i = 1; i < want_lowered.size(); ++i)
        if (want_lowered[i] >= 'A' && want_lowered[i] <= 'Z') want_lowered[i] = static_cast<char>(want_lowered[i] + 32);
      ASSERT_EQ(lowered, want_lowered) << round << " @" << from;
    }
  }
}

// ICU's own full lower-casing under the root locale, which unicode_lower must give byte for byte.
std::string icu_lower(std::string_view text) {
  // ICU reads malformed bytes as U+FFFD, so the same replacement is expected of unicode_lower.
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps language rules, such as the Turkish dotless i, out of the reference on
  // any machine.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

TEST(UnicodeLower, LowersAsIcuDoesEveryCharacterAndGeneratedText) {
  std::vector<std::string> chars;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form, and the unchecked append below would write one without
    // complaint.
    if (U_IS_SURROGATE(c)) continue;
    char bytes[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, c);
    const std::string one(bytes, n);
    // The letters on both sides give the character a context: Σ is not at the end of a word here
    // and becomes σ.
    ASSERT_EQ(unicode_lower("A" + one + "b"), icu_lower("A" + one + "b")) << std::hex << c;
    if (c < 0x3000) chars.push_back(one);
  }
  // Σ between and after letters and marks, İ, and bytes that are not UTF-8.
  for (const char* piece : {"Σ", "ΟΔΟΣ", "σ", "İ", "\xCC\x81", "\xFF", "\xC3", "'", ".", " ", "\n", "A", "z"}) chars.push_back(piece);
  // Runs of ASCII long enough to be lowered many bytes at a time, between other characters.
  for (const char* piece : {"THE QUICK BROWN FOX JUMPS", "Over The Lazy Dog [@`{]", "abcdefghijklmnopqrstuvwxyz0123"})
    for (int copies = 0; copies < 200; ++copies) chars.push_back(piece);
  std::mt19937 random(3);
  // The 600 long ASCII runs are about one in twenty of the 12,773 pieces, so the generated texts
  // often mix them with single characters.
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (unsigned n = random() % 12; n > 0; --n) text += chars[random() % chars.size()];
    ASSERT_EQ(unicode_lower(text), icu_lower(text)) << text;
    // Neither the capitals nor the malformed byte already in the output may change; only the
    // appended text is lowered.
    std::string appended = "AB\xFF";
    append_unicode_lower(text, appended);
    ASSERT_EQ(appended, "AB\xFF" + icu_lower(text)) << text;
  }
}

// The first opening decides. After `[CONFIG:bad-name]` the good marker later in the line is not
// taken.
TEST(ConfigMarkerName, TakesTheFirstWellFormedMarker) {
  const struct { const char* line; std::optional<std::string> want; } cases[] = {
      {"  title: 'My site', // [CONFIG:SITE_TITLE]", "SITE_TITLE"},
      {"[CONFIG:A_1][CONFIG:B]", "A_1"},
      {"[CONFIG:]", std::nullopt},
      {"[CONFIG:site title]", std::nullopt},
      {"[CONFIG:OPEN", std::nullopt},
      {"[CONFIG:bad-name] [CONFIG:GOOD]", std::nullopt},
      {"no marker", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(config_marker_name(c.line), c.want) << c.line;
}

// The wanted number is the byte offset of the first slash. In the first case the slashes at 12 and
// 13 lie inside the quotes, so the answer is 23. A quote that never closes hides the rest of the
// line.
TEST(FindLineComment, SkipsCommentsInsideStrings) {
  const struct { const char* line; std::optional<std::size_t> want; } cases[] = {
      {"url: 'https://x.test', // real", 23},
      {"a // b", 2},
      {"s: \"it\\\"s // no\" // yes", 17},
      {"s: 'a\\\\' // after two backslashes", 9},
      {"t: `x // y`", 6},  // template strings are not strings here
      {"'open // never closed", std::nullopt},
      {"/", std::nullopt},
      {"a / b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_line_comment(c.line), c.want) << c.line;
}

// Offsets count bytes: U+00A0 takes two, so in that case the value starts at 7, not 6. White space
// before the colon is accepted after a quoted key but not after a bare one.
TEST(JsKeyValueStart, FindsTheValueOfOneLineEntries) {
  const struct { const char* line; std::optional<std::size_t> want; } cases[] = {
      {"    title: 'My site', // [CONFIG:SITE_TITLE]", 11},
      {"\"base-url\"  :\t\"/x\"", 14},
      {"'k': 1", 5},
      {"$a_1:2", 5},
      {"\u00A0key: v", 7},  // Unicode white space before the key
      {"key", std::nullopt},
      {"key :", std::nullopt},
      {"key:   ", std::nullopt},
      {"key:\r", std::nullopt},
      {"key\t: v", std::nullopt},
      {"'open: v", std::nullopt},
      {"-x: 1", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(js_key_value_start(c.line), c.want) << c.line;
}

// A sequence cut off by the end of the text is dropped as well, so "cut " keeps only what came
// before the escape.
TEST(StripAnsi, DropsEscapeSequences) {
  const struct { const char* in; const char* out; } cases[] = {
      {"\x1b[32m✓\x1b[0m built in \x1b[1m2.1s\x1b[22m", "✓ built in 2.1s"},
      {"\x1b[2K\x1b[1Gline", "line"},
      {"plain", "plain"},
      {"cut \x1b[12;", "cut "},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_ansi(c.in), c.out) << c.in;
}

TEST(NonBlankLines, KeepsLinesHoldingSomethingAsTheyAre) {
  using Lines = std::vector<std::string>;
  const struct { const char* in; Lines out; } cases[] = {
      {"", {}},
      {"a\nb", {"a", "b"}},
      {"  a \r\n\r\n \t\n\xC2\xA0\u3000\nb\n", {"  a ", "b"}},  // no-break and ideographic spaces are blank
      {"a\r", {"a\r"}},                                           // a CR is removed only with its line feed
      {"x\n\n\n", {"x"}},
      {"\xFF\n", {"\xFF"}},                                      // an invalid byte is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(non_blank_lines(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace wexa
