/*
 * Checks how names are split and cleaned, and how claim_free_name walks its series. The claim
 * tests touch no disk: lambdas play the free check and the claim, so a late success, a used-up
 * series and a hard error are each forced by what the lambdas return.
 */
#include "vault/entry_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace wexa {
namespace {

namespace fs = std::filesystem;

TEST(EntryNames, PartsOfAName) {
  const struct {
    const char* path;
    const char* stem;
    const char* ext;
  } cases[] = {
      {"/v/a.md", "a", "md"},   {"/v/a.b.MDX", "a.b", "MDX"}, {"/v/.env", ".env", ""},
      {"/v/LICENSE", "LICENSE", ""}, {"/v/a.", "a", ""},      {"/v/\xff.md", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stem_text(c.path), c.stem) << c.path;
    EXPECT_EQ(extension_text(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(clean_folder_name(" .Notes/ "), "Notes");
  // Trimming leaves "../", then stripping dots and slashes takes the rest, so the caller gets an
  // empty name to refuse.
  EXPECT_EQ(clean_folder_name(" ../"), "");
  EXPECT_EQ(clean_folder_name("a/b"), "a/b");
}

TEST(EntryNames, ClaimsSkipTakenNamesAndStopAtTheBound) {
  auto candidate = [](std::size_t n) { return fs::path("/v/x-" + std::to_string(n)); };
  auto word = [](const IoError& e, const fs::path& at) { return at.string() + ": " + e.text; };
  int tries = 0;
  // Names 0 and 1 look free but another program holds them by the time they are claimed.
  auto won = claim_free_name(
      "x", candidate, [](const fs::path&) { return true; },
      [&](const fs::path&) -> std::expected<void, IoError> {
        // The counter fails the first two calls, so the third, for n = 2, succeeds.
        if (tries++ < 2) return std::unexpected(io_error_from(EEXIST));
        return {};
      },
      word);
  EXPECT_EQ(won, fs::path("/v/x-2"));

  auto never = claim_free_name(
      "x", candidate, [](const fs::path&) { return true; },
      [](const fs::path&) -> std::expected<void, IoError> { return std::unexpected(io_error_from(EEXIST)); }, word);
  EXPECT_EQ(never.error(), "no free name for x");

  // is_free drops x-0, so x-1 is the first name claimed. EACCES is not EEXIST, so the series ends
  // there with the caller's wording.
  auto failed = claim_free_name(
      "x", candidate, [](const fs::path& c) { return c != "/v/x-0"; },
      [](const fs::path&) -> std::expected<void, IoError> { return std::unexpected(io_error_from(EACCES)); }, word);
  EXPECT_EQ(failed.error(), "/v/x-1: Permission denied (os error 13)");
}

}  // namespace
}  // namespace wexa
