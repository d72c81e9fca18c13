// The per-user and project JSON stores against files nested past the limit (each read by its
// own unreadable rule) and values whose stored form would be too large.
#include <gtest/gtest.h>

#include <string>

#include "prefs/crash_reports.h"
#include "prefs/prefs.h"
#include "prefs/recovery.h"
#include "prefs/wexa_json.h"
#include "shell/json_limits.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

// For example, nested(2) gives "[[]]".
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
// Apart from its depth this is a complete recovery entry, with path, vault and content, so only
// the nesting can be the reason a store rejects it.
const std::string kDeep = R"({"originalPath":"/v/a.md","vault":"/v","content":"x","d":)" + nested(20000) + "}";

TEST(StoredJson, FilesNestedPastTheLimitAreUnreadable) {
  TempDir t;
  const auto dir = std::optional<fs::path>(t / "wexa");
  t.write("wexa/wexa-prefs.json", kDeep);
  // The read has to come before the set, because the set renames the file away.
  EXPECT_EQ(prefs_get(dir).error(), "nests deeper than 256 levels");
  // Set moves the unreadable file aside, as it does any damaged one.
  ASSERT_TRUE(prefs_set(dir, {{"a", 1}}));
  // Only the new key is there: nothing from the unreadable document was merged.
  EXPECT_EQ(*prefs_get(dir), (ordered_json{{"a", 1}}));

  // Any name ending in .json will do, since listing does not compare the name with the path
  // inside.
  t.write("wexa/recovery/0000000000000000.json", kDeep);
  EXPECT_EQ(*list_recovery_data(dir), ordered_json::array());

  // The outer value is an array, as the crash store expects, so it is the depth that makes it
  // count as damaged and be replaced.
  t.write("wexa/crash-reports.json", "[" + nested(20000) + "]");
  ASSERT_TRUE(save_crash_report(dir, {{"m", 1}}));
  EXPECT_EQ(read_file(t / "wexa/crash-reports.json"), "[\n  {\n    \"m\": 1\n  }\n]\n");

  TempDir vault;
  set_open_project(vault.path(), std::nullopt);
  vault.write(".wexa/f.json", kDeep);
  // The read itself succeeds and carries the trouble in its "problem" field, whereas prefs_get
  // returns an error for the same text.
  EXPECT_EQ(read_wexa_json(vault.path().string(), ".wexa/f.json")->at("problem"),
            ".wexa/f.json is not valid JSON (nests deeper than 256 levels). Wexa is using defaults and has left the "
            "file alone.");
  // Unlike prefs_set, which moves a damaged file aside and goes on, this write fails and leaves
  // the file byte for byte as it was.
  EXPECT_FALSE(write_wexa_json(vault.path().string(), ".wexa/f.json", {{"b", 2}}));
  EXPECT_EQ(read_file(vault / ".wexa/f.json"), kDeep);
}

TEST(StoredJson, AValueTooLargeToStoreChangesNothing) {
  TempDir t;
  const auto dir = std::optional<fs::path>(t / "wexa");
  ASSERT_TRUE(prefs_set(dir, {{"a", 1}}));
  const std::string before = read_file(t / "wexa/wexa-prefs.json");
  // 17u << 20 is 17,825,792 bytes, already above the 16 MiB limit of 16,777,216 before the key and
  // the indentation are added.
  const json huge = {{"big", std::string(17u << 20, 'x')}};
  EXPECT_EQ(prefs_set(dir, huge).error(), "The settings file is too large to store (limit 16 MiB). Nothing changed.");
  EXPECT_EQ(read_file(t / "wexa/wexa-prefs.json"), before);

  json entry = huge;
  // Without a path the save would stop at the originalPath check and never reach the size limit.
  entry["originalPath"] = "/v/a.md";
  EXPECT_EQ(save_recovery_data(dir, entry).error(),
            "The recovery data is too large to store (limit 16 MiB). Nothing changed.");
  EXPECT_EQ(*list_recovery_data(dir), ordered_json::array());
  EXPECT_EQ(save_crash_report(dir, huge).error(),
            "The crash report is too large to store (limit 16 MiB). Nothing changed.");
  // The size is checked before the write, so a refused first report does not even create the file.
  EXPECT_FALSE(fs::exists(t / "wexa/crash-reports.json"));

  TempDir vault;
  set_open_project(vault.path(), std::nullopt);
  // A small document is stored first, so there is a file that the refused write could have
  // damaged.
  ASSERT_TRUE(write_wexa_json(vault.path().string(), ".wexa/f.json", {{"a", 1}}));
  const std::string stored = read_file(vault / ".wexa/f.json");
  EXPECT_EQ(write_wexa_json(vault.path().string(), ".wexa/f.json", huge).error(),
            ".wexa/f.json is too large to store (limit 16 MiB). Nothing changed.");
  EXPECT_EQ(read_file(vault / ".wexa/f.json"), stored);
}

}  // namespace
}  // namespace wexa
