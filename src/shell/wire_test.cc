#include "shell/wire.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// An answer kept as its text goes out as that text, in every form a host sends; raw bytes are
// still bytes, and a caller inside the program reads the value back.
TEST(Wire, SendsAnEncodedAnswerAsItsTextAndRawBytesAsBytes) {
  const std::string text = R"([{"relPath":"a.md","frontmatter":{"title":"Ünïcode"}},{"relPath":"b.md"}])";
  const Result encoded = encoded_answer(bytes_of(text));
  EXPECT_FALSE(is_raw_bytes(*encoded));
  EXPECT_EQ(answer_line(json(7), encoded), R"({"id":7,"ok":)" + text + "}");
  EXPECT_EQ(answer_object("{", encoded), R"({"ok":)" + text + "}");
  EXPECT_EQ(answer_value(*encoded), ordered_json::parse(text));
  EXPECT_EQ(*encodable(encoded), ordered_json::parse(text));

  const Result raw = ordered_json::binary({1, 2, 255});
  EXPECT_TRUE(is_raw_bytes(*raw));
  EXPECT_FALSE(encoded_answer_text(*raw));
  EXPECT_EQ(answer_line(json(8), raw), R"({"id":8,"ok":[1,2,255]})");
  // Bytes that happen to carry another subtype are still bytes.
  EXPECT_TRUE(is_raw_bytes(ordered_json::binary({1}, 3)));
  EXPECT_EQ(answer_value(ordered_json{{"k", 1}}), (ordered_json{{"k", 1}}));
}

}  // namespace
}  // namespace wexa
