/*
 * Checks that git's wording for a refused write becomes the user's sentence, named by the last
 * part of the root, and that other text gives nothing.
 */
#include "git/disk_failure.h"

#include <gtest/gtest.h>

namespace wexa {
namespace {

// The rows keep git's capitals, so they also cover the lower-casing. In the two-line row it is the
// second line that matches.
TEST(GitDiskFailure, ReadsGitsWordsForARefusedWrite) {
  const struct {
    const char* git_error;
    std::optional<std::string> want;
  } cases[] = {
      {"fatal: sha1 file '/s/blog/.git/index.lock' write error. Out of diskspace", "There is no space left on the disk."},
      {"error: unable to write file a.md: No space left on device", "There is no space left on the disk."},
      {"fatal: Unable to create '/s/blog/.git/index.lock': Read-only file system",
       "blog is read-only or in use by another program."},
      {"error: insufficient permission for adding an object to repository database .git/objects\n"
       "fatal: Unable to create '/s/blog/.git/index.lock': Permission denied",
       "blog is read-only or in use by another program."},
      {"fatal: bad object HEAD", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(git_disk_failure(c.git_error, "/s/blog"), c.want) << c.git_error;
}

}  // namespace
}  // namespace wexa
