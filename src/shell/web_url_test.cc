/*
 * Checks the normalised form of web addresses, the two refusal sentences and the point where a
 * redirect chain is cut off. The chain test adds each URL itself, because redirect_policy only
 * reads the list it is given.
 */
#include "shell/web_url.h"

#include <vector>

#include <gtest/gtest.h>

namespace wexa {
namespace {

TEST(CheckWebUrl, NormalisesWebAddresses) {
  const struct { const char* in; const char* out; } cases[] = {
      {"  HTTPS://Example.COM  ", "https://example.com/"},
      {"http://a.test:80/x y", "http://a.test/x%20y"},
      {"https://a.test:443/?q=a b#f g", "https://a.test/?q=a%20b#f%20g"},
      {"http://a.test:8080", "http://a.test:8080/"},
      {"https://BÜCHER.de/ä", "https://xn--bcher-kva.de/%C3%A4"},
      {"http://a.test/a/../b/./c", "http://a.test/b/c"},
      {"http:\\\\a.test\\x", "http://a.test/x"},
      {"http://[::1]:3000/", "http://[::1]:3000/"},
  };
  // A refusal never equals a plain string, so it fails the case too.
  for (const auto& c : cases) EXPECT_EQ(check_web_url(c.in), c.out) << c.in;
}

TEST(CheckWebUrl, RefusesWithTheTwoSentences) {
  for (const char* other : {"mailto:a@b.c", "file:///etc", "javascript:alert(1)", "ftp://a.test/"})
    EXPECT_EQ(check_web_url(other).error(), "only http(s) URLs are allowed") << other;
  for (const char* bad : {"not a url", "", "http://", "http://a b.test/", "http://a.test:99999/", "://x"})
    EXPECT_EQ(check_web_url(bad).error(), "not a valid URL") << bad;
}

TEST(RedirectPolicy, FollowsFourRedirectsAndFailsTheFifth) {
  // The first request counts, so the list holds 1 to 4 URLs at the followed hops and 5 at the
  // refused one.
  std::vector<std::string> chain = {"http://a.test/0"};
  for (int hop = 1; hop <= 4; ++hop) {
    EXPECT_EQ(redirect_policy("http://a.test/" + std::to_string(hop), chain), RedirectAction::Follow) << hop;
    chain.push_back("http://a.test/" + std::to_string(hop));
  }
  EXPECT_EQ(redirect_policy("https://a.test/5", chain).error(), "too many redirects");

  // Back to one URL, because the length is tested before the scheme and would decide every answer
  // below.
  chain.resize(1);
  EXPECT_EQ(redirect_policy("HTTPS://b.test/", chain), RedirectAction::Follow);
  EXPECT_EQ(redirect_policy("mailto:a@b.c", chain), RedirectAction::Stop);
  EXPECT_EQ(redirect_policy("file:///etc/passwd", chain), RedirectAction::Stop);
}

}  // namespace
}  // namespace wexa
