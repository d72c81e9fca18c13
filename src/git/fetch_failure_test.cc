/*
 * Feeds sample git and ssh output to the classifier and checks the outcome, then the exact
 * sentence for each category. Nothing here runs git or needs a network.
 */
#include "git/fetch_failure.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

// Several rows hold phrases of two categories. "Authentication failed" beside "Repository not
// found" is "auth" whichever comes first in the output, since the order of the checks decides and
// not the position in the text. The upper-case row shows that case does not matter, and the two
// 40x codes for rights and sign-in part "access" from "auth".
TEST(ClassifyFetchFailure, FirstMatchingCategoryWins) {
  const struct {
    const char* output;
    const char* outcome;
  } cases[] = {
      {"remote: Permission to me/site.git denied to other.\nfatal: unable to access", "access"},
      {"fatal: unable to access 'https://h/r/': The requested URL returned error: 403", "access"},
      {"remote: Write access to repository not granted.", "access"},
      {"fatal: Authentication failed for 'x'\nremote: Repository not found.", "auth"},
      {"REMOTE: REPOSITORY NOT FOUND\nfatal: AUTHENTICATION FAILED", "auth"},
      {"fatal: could not read Username for 'https://h': terminal prompts disabled", "auth"},
      {"The requested URL returned error: 401", "auth"},
      {"git@h: Permission denied (publickey).", "auth"},
      {"Host key verification failed.", "auth"},
      {"fatal: '/nope' does not appear to be a git repository", "not-found"},
      {"The requested URL returned error: 404", "not-found"},
      {"fatal: unable to access 'https://x/': Could not resolve host: x", "offline"},
      {"ssh: Could not resolve hostname h: Name or service not known", "offline"},
      {"Failed to connect to 127.0.0.1 port 9: Connection refused", "offline"},
      {"", "failed"},
      {"fatal: something else entirely", "failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_fetch_failure(c.output, "origin").outcome, c.outcome) << c.output;
}

// A bare phrase is enough to pick each category. "upstream" in the first check shows that the name
// comes from the argument and is not fixed to "origin". The sentences are compared whole, so a
// change of wording in the classifier must be made here as well.
TEST(ClassifyFetchFailure, SentencesNameTheRemote) {
  EXPECT_EQ(classify_fetch_failure("", "upstream").message, "Git could not fetch from upstream.");
  EXPECT_EQ(classify_fetch_failure("connection refused", "origin").message,
            "Could not reach origin. Check your internet connection and try again.");
  EXPECT_EQ(classify_fetch_failure("repository not found", "origin").message,
            "The repository at origin was not found, or your git account cannot see it.");
  EXPECT_EQ(classify_fetch_failure("returned error: 401", "origin").message,
            "Git could not sign in to origin. Wexa pulls with your own git credentials, so check that "
            "`git fetch` works in a terminal in this folder, then try again.");
  EXPECT_EQ(classify_fetch_failure("returned error: 403", "origin").message,
            "Git signed in to origin, but that account does not have access to this repository. If it "
            "belongs to a different GitHub account, sign git in as that account for this folder, check "
            "that `git fetch` works in a terminal, then try again.");
}

}  // namespace
}  // namespace wexa
