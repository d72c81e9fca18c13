/*
 * Runs uri_list_paths over a table of lists and expected paths: both line endings, comments,
 * percent escapes, other schemes, another host, padding, empty and malformed text.
 */
#include "hosts/uri_list.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

using Paths = std::vector<std::string>;

TEST(UriListPaths, KeepsLocalFilesInOrderAndLeavesTheRestOut) {
  const struct {
    const char* text;
    Paths want;
  } cases[] = {
      {"file:///home/u/a.png\r\nfile:///home/u/b.md\r\n", {"/home/u/a.png", "/home/u/b.md"}},
      {"file:///home/u/a.png\nfile:///home/u/b.md", {"/home/u/a.png", "/home/u/b.md"}},
      {"# dragged from Files\r\nfile:///tmp/x.jpg\r\n#file:///tmp/commented.jpg\r\n", {"/tmp/x.jpg"}},
      {"file:///home/u/My%20Photos/sea%20view.jpg\r\n", {"/home/u/My Photos/sea view.jpg"}},
      {"file:///tmp/%C3%A9t%C3%A9.png\r\n", {"/tmp/\xC3\xA9t\xC3\xA9.png"}},
      {"https://example.com/a.png\r\nfile:///tmp/kept.png\r\ntrash:///gone.png\r\n", {"/tmp/kept.png"}},
      {"file://otherhost/tmp/remote.png\r\n", {}},
      {"  file:///tmp/padded.png  \r\n\r\n", {"/tmp/padded.png"}},
      {"", {}},
      {"not a uri at all\r\n", {}},
  };
  // EXPECT_EQ lets the later cases run after a mismatch, and the streamed text shows which input
  // failed, as they share one test body.
  for (const auto& c : cases) EXPECT_EQ(uri_list_paths(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace wexa
