/*
 * Feeds raw request lines to decode_request_line and checks what it keeps and what it answers:
 * nesting, arguments, lone surrogates and ids, then the file parsers against the same nesting
 * limit. The tests are independent of each other and mostly walk a table, streaming the case's own
 * text into a failure. The id test goes on through answer_line, so it covers the way from the id
 * received to the id sent back.
 */
#include "shell/request_line.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/json_limits.h"
#include "shell/wire.h"

namespace wexa {
namespace {

// Arrays one inside the other: nested(2) is "[[]]".
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(RequestLine, RefusesNestingPastTheLimitKeepingAReadableId) {
  const std::string deep = nested(100000);
  // The request object and args already take two levels, so 254 arrays in value make exactly 256
  // and decode, while 255 make 257 and are refused. Id 4 stands after the deep part, which shows
  // that reading goes on past what was dropped. A deep id is itself dropped, so null is expected,
  // as for a line cut short.
  const struct {
    std::string line;
    json id;
    const char* error;  // nullptr: decoded
  } cases[] = {
      {R"({"id":1,"cmd":"prefs_get"})", 1, nullptr},
      {R"({"id":"a","cmd":"prefs_set","args":{"value":)" + nested(kMaxNesting - 2) + "}}", "a", nullptr},
      {R"({"id":2,"cmd":"prefs_set","args":{"value":)" + nested(kMaxNesting - 1) + "}}", 2,
       "a request may nest at most 256 levels"},
      {R"({"id":3,"cmd":"prefs_set","args":{"value":)" + deep + "}}", 3, "a request may nest at most 256 levels"},
      {R"({"cmd":"x","args":)" + deep + R"(,"id":4})", 4, "a request may nest at most 256 levels"},
      {R"({"id":)" + nested(60000) + R"(,"cmd":"startup_vault"})", nullptr, "a request may nest at most 256 levels"},
      {nested(60000), nullptr, "a request may nest at most 256 levels"},
      {"[1]", nullptr, "a request line must be one JSON object"},
      {R"({"id":5,"cmd":)", nullptr, "a request line must be one JSON object"},
      {R"({"id":6,"cmd":7})", 6, "a request needs a \"cmd\" string"},
  };
  for (const auto& c : cases) {
    RequestLine got = decode_request_line(c.line);
    // The deep lines run to 200,000 bytes and more, so a failure shows only the start.
    const std::string shown = c.line.substr(0, 60);
    EXPECT_EQ(got.id, c.id) << shown;
    if (c.error) {
      // A line that decoded after all compares as "(decoded)" and fails, without reading an empty
      // optional.
      EXPECT_EQ(got.error.value_or("(decoded)"), c.error) << shown;
    } else {
      EXPECT_FALSE(got.error) << shown;
      EXPECT_FALSE(got.cmd.empty()) << shown;
    }
  }
  // Objects count towards the limit as arrays do: here 100,000 of them are nested in the id.
  std::string id_object = R"({"id":)";
  for (int i = 0; i < 100000; ++i) id_object += R"({"a":)";
  id_object += "1" + std::string(100000, '}') + "}";
  EXPECT_EQ(decode_request_line(id_object).error, "a request may nest at most 256 levels");
}

TEST(RequestLine, KeepsArgumentsAndDefaultsThemToAnObject) {
  RequestLine got = decode_request_line(R"({"id":1,"cmd":"a","args":{"k":[1,{"x":null}]}})");
  EXPECT_EQ(got.cmd, "a");
  EXPECT_EQ(got.args, json::parse(R"({"k":[1,{"x":null}]})"));
  EXPECT_EQ(decode_request_line(R"({"cmd":"a"})").args, json::object());
}

// A page's JSON.stringify writes half a surrogate pair as its escape: the request still reads,
// with U+FFFD in its place, and answers its own id.
TEST(RequestLine, ReadsALoneSurrogateAsTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* text;  // the JSON string's escaped content
    std::string read;
  } cases[] = {
      {R"(a\ud800b)", "a" + fffd + "b"},
      {R"(\uDC00)", fffd},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\ud83d\ud83d\ude00)", fffd + "\xF0\x9F\x98\x80"},
      {R"(x\ud83d)", "x" + fffd},
      {R"(\\ud800)", "\\ud800"},
      {R"(\\\ud800)", "\\" + fffd},
      {R"(\u00e9\n)", "\xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    RequestLine got = decode_request_line(std::string(R"({"id":7,"cmd":"prefs_set","args":{"value":")") + c.text + "\"}}");
    EXPECT_FALSE(got.error) << c.text << ": " << got.error.value_or("");
    EXPECT_EQ(got.id, 7) << c.text;
    EXPECT_EQ(got.args["value"], c.read) << c.text;
  }
}

// An id only a double holds comes back as it was sent, not rounded; whole ids within 64 bits
// come back as they are, with no text of their own.
TEST(RequestLine, KeepsTheTextOfAnIdADoubleWouldRound) {
  // The first id exceeds 64 bits and is read as a double. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, yet it stays exact as an integer. "1.50" would come back as 1.5 without
  // its text.
  const struct {
    const char* id;
    const char* text;  // the id_text kept
  } cases[] = {
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"9007199254740993", ""},
      {"18446744073709551615", ""},
      {"-9223372036854775808", ""},
      {"1.50", "1.50"},
      {"\"s\"", ""},
  };
  for (const auto& c : cases) {
    // The id inside args comes first and is a double too, but sits one level down, so its text
    // must not be taken for the request's.
    RequestLine got = decode_request_line(std::string(R"({"args":{"id":1.5},"id":)") + c.id + R"(,"cmd":"prefs_get"})");
    EXPECT_FALSE(got.error) << c.id;
    EXPECT_EQ(got.id_text, c.text) << c.id;
    EXPECT_EQ(answer_line(got.id, json(nullptr), got.id_text), std::string(R"({"id":)") + c.id + R"(,"ok":null})") << c.id;
  }
}

TEST(JsonLimits, FilesNestingPastTheLimitReadAsUnreadable) {
  EXPECT_EQ(parse_json_bounded(nested(kMaxNesting)), json::parse(nested(kMaxNesting)));
  EXPECT_EQ(parse_json_bounded(nested(kMaxNesting + 1)).error(), "nests deeper than 256 levels");
  EXPECT_EQ(parse_json_bounded(nested(200000)).error(), "nests deeper than 256 levels");
  // The object around the arrays adds the level that passes the limit.
  EXPECT_TRUE(parse_json_or_discarded(R"({"a":)" + nested(kMaxNesting) + "}").is_discarded());
  // Other parse failures keep the parser's own wording, so they can be told from the nesting
  // refusal.
  EXPECT_EQ(parse_json_bounded("{").error(),
            "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
            "expected string literal");
  EXPECT_EQ(parse_json_bounded("[1e400]").error(), "number overflow parsing '1e400'");
}

}  // namespace
}  // namespace wexa
