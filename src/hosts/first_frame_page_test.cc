/*
 * Checks that the answers block ends only at its own closing tag, parses back to the same answers
 * and lands in the right place, in pages with and without a head.
 */
#include "hosts/first_frame_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace wexa {
namespace {

constexpr std::string_view kOpen = R"(<script type="application/json" id="wexa-served-answers">)";

// Where the first `</script` after `from` is, in any case: where an HTML parser ends the block.
std::size_t script_end(const std::string& page, std::size_t from) {
  // Lowering byte by byte keeps the length, so an offset found in the copy also holds in `page`.
  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("</script", from);
}

TEST(ServedAnswers, NoStoredTextEndsTheBlockAndEveryValueReadsBack) {
  // Each text is tried both as a stored setting and inside an error message. The second has upper
  // case and a space before `>`, which an HTML parser still takes for an end tag.
  const char* texts[] = {
      "</script><script>alert(1)</script>",
      "</SCRIPT ><img src=x onerror=alert(1)>",
      "<!-- <script> opens an escape that would hide the real end",
      "a & b > c &lt;",
      "\xE2\x80\xA8 line and paragraph separators \xE2\x80\xA9",
  };
  for (const char* text : texts) {
    const ordered_json answers = {
        {"prefs_get", {{"ok", {{"settings", {{"commitTemplate", text}}}, {"lastVault", "/v/<a>"}}}}},
        {"startup_vault", {{"err", std::string("no such folder: ") + text}}},
    };
    const std::string page =
        with_served_answers("<!doctype html><html><head><title>W</title></head><body></body></html>", answers);
    const std::size_t start = page.find(kOpen);
    ASSERT_NE(start, std::string::npos) << text;
    EXPECT_LT(start, page.find("</head>")) << text;
    const std::size_t body = start + kOpen.size();
    const std::size_t end = script_end(page, body);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string inside = page.substr(body, end - body);
    EXPECT_EQ(inside.find('<'), std::string::npos) << text;
    EXPECT_EQ(ordered_json::parse(inside), answers) << text;
    // Had a text closed the block early, the rest would start inside the JSON and not match the
    // page's own tail.
    EXPECT_EQ(page.substr(end), "</script></head><body></body></html>") << text;
  }
}

TEST(ServedAnswers, APageWithoutAHeadGetsTheBlockFirst) {
  const std::string page = with_served_answers("<p>hi</p>", {{"startup_vault", {{"ok", nullptr}}}});
  EXPECT_EQ(page, std::string(kOpen) + R"({"startup_vault":{"ok":null}}</script><p>hi</p>)");
}

}  // namespace
}  // namespace wexa
