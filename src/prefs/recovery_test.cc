/*
 * Checks the recovery store through its four public functions and through the files they leave in
 * a temporary data folder. The fixture turns results into plain strings and path lists, so a test
 * can save entries, place foreign files beside them and compare what is listed. One test takes the
 * data folder away, and another puts a link where the recovery folder belongs.
 */
#include "prefs/recovery.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// Returns 0 when the path cannot be looked at, so a missing file fails the mode comparisons
// instead of passing unnoticed.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Builds an entry that passes every check in list_recovery_data; the tests then erase or change
// one field to see its effect alone.
json entry(std::string path, const char* stamp = "2024-05-01T10:00:00.000Z") {
  return {{"originalPath", path}, {"vault", "/v"}, {"content", "text of " + path}, {"timestamp", stamp},
          {"reason", "backup"}};
}

class Recovery : public ::testing::Test {
 protected:
  std::string save(const json& value) {
    auto r = save_recovery_data(dir, value);
    return r ? r->dump() : r.error();
  }
  // The result is held in a named variable so that it outlives the loop over its value. Indexing
  // by "originalPath" relies on list_recovery_data returning only entries that have that key.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    auto entries = list_recovery_data(dir);
    for (const auto& e : entries.value()) out.push_back(e["originalPath"]);
    return out;
  }
  // Must stay declared before dir, whose initializer uses it.
  TempDir t;
  std::optional<fs::path> dir = t / "wexa";
};

TEST_F(Recovery, NamesEntriesByTheExactPathBytes) {
  EXPECT_EQ(recovery_entry_name(""), "cbf29ce484222325.json");
  EXPECT_EQ(recovery_entry_name("a"), "af63dc4c8601ec8c.json");
  EXPECT_NE(recovery_entry_name("/v/A.md"), recovery_entry_name("/v/a.md"));
  // A leading space is part of the name, although save_recovery_data ignores it when testing for a
  // blank path.
  EXPECT_NE(recovery_entry_name(" /v/a.md"), recovery_entry_name("/v/a.md"));
}

TEST_F(Recovery, SavesOneOwnerOnlyFilePerNote) {
  EXPECT_EQ(save(entry("/v/A.md")), "null");
  EXPECT_EQ(save(entry("/v/a.md")), "null");
  EXPECT_EQ(save(entry("/v/a.md", "2024-05-02T09:00:00.000Z")), "null");
  auto folder = t / "wexa/recovery";
  EXPECT_EQ(mode_of(folder), 0700u);
  // Three saves leave two files: A.md and a.md differ in case, and the second save of a.md
  // replaced the first. The count also shows that no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  auto file = folder / recovery_entry_name("/v/a.md");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_file(file), entry("/v/a.md", "2024-05-02T09:00:00.000Z").dump(2) + "\n");

  // In turn: a blank path, a path that is not text, no path at all, and two values that are not
  // objects.
  for (const json& bad : {json{{"originalPath", "   "}}, json{{"originalPath", 3}}, json{{"vault", "/v"}},
                          json("x"), json(nullptr)})
    EXPECT_EQ(save(bad), "recovery data needs an originalPath") << bad.dump();

  EXPECT_EQ(clear_recovery_data(dir, "/v/a.md").value(), nullptr);
  // The second call finds no file; unlink's ENOENT counts as success, so clearing may be repeated.
  EXPECT_EQ(clear_recovery_data(dir, "/v/a.md").value(), nullptr);
  EXPECT_EQ(listed(), std::vector<std::string>{"/v/A.md"});
}

TEST_F(Recovery, ListsNewestFirstAndPassesOverForeignFiles) {
  save(entry("/v/old.md", "2024-05-01T10:00:00.000Z"));
  save(entry("/v/new.md", "2024-05-02T09:00:00.000Z"));
  auto no_stamp = entry("/v/none.md");
  no_stamp.erase("timestamp");
  save(no_stamp);
  auto empty_content = entry("/v/empty.md", "2024-05-01T11:00:00.000Z");
  empty_content["content"] = "";
  save(empty_content);
  auto no_vault = entry("/v/novault.md");
  no_vault.erase("vault");
  // This save succeeds, since saving demands only originalPath; it is the listing that leaves out
  // an entry without a vault.
  save(no_vault);
  auto folder = t / "wexa/recovery";
  t.write("wexa/recovery/x.JSON", entry("/v/caps.md").dump());
  t.write("wexa/recovery/y.json.bak", entry("/v/bak.md").dump());
  // A valid entry wrapped in an array is not an object, so it is passed over just like the broken
  // text below.
  t.write("wexa/recovery/z.json", "[" + entry("/v/array.md").dump() + "]");
  t.write("wexa/recovery/w.json", "{broken");
  t.write("wexa/recovery/bom.json", "\xEF\xBB\xBF" + entry("/v/bom.md", "2024-01-01T00:00:00.000Z").dump());
  // Newest first: 2 May, 1 May at 11:00, 1 May at 10:00, 1 January, then the entry without a
  // stamp. The entry with empty content and the one behind a byte-order mark are both kept.
  EXPECT_EQ(listed(), (std::vector<std::string>{"/v/new.md", "/v/empty.md", "/v/old.md", "/v/bom.md", "/v/none.md"}));
}

TEST_F(Recovery, WithoutADataFolder) {
  dir = std::nullopt;
  EXPECT_EQ(list_recovery_data(dir).value(), json::array());
  EXPECT_EQ(save(entry("/v/a.md")), "Wexa has no folder for its settings. Set HOME, or start it with --config-dir.");
}

// A link in the recovery folder's place leads anywhere: nothing is written or listed through it.
TEST_F(Recovery, ALinkForTheFolderIsRefused) {
  TempDir outside;
  // This entry would be listed, or removed by the clear below, if the link were followed; its
  // survival and the empty list show that it was not.
  outside.write(recovery_entry_name("/v/old.md"), entry("/v/old.md").dump());
  t.mkdir("wexa");
  fs::create_directory_symlink(outside.path(), t / "wexa/recovery");
  const std::string refused = (t / "wexa/recovery").string() + " is not a folder, so Wexa cannot keep unsaved text there.";
  EXPECT_EQ(save(entry("/v/a.md")), refused);
  EXPECT_EQ(listed(), std::vector<std::string>{});
  EXPECT_EQ(clear_recovery_data(dir, "/v/old.md").error(), refused);
  EXPECT_FALSE(fs::exists(outside / recovery_entry_name("/v/a.md")));
  EXPECT_TRUE(fs::exists(outside / recovery_entry_name("/v/old.md")));
}

}  // namespace
}  // namespace wexa
