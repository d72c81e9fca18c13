#include "prefs/prefs.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

class Prefs : public ::testing::Test {
 protected:
  std::string set(const json& value) {
    auto r = prefs_set(dir, value);
    return r ? r->dump() : r.error();
  }
  std::string get() {
    auto r = prefs_get(dir);
    return r ? r->dump() : r.error();
  }
  std::string stored() { return read_file(t / "wexa/wexa-prefs.json"); }
  TempDir t;
  std::optional<fs::path> dir = t / "wexa";
};

TEST_F(Prefs, MergesTopLevelKeysAndWritesThemSorted) {
  EXPECT_EQ(get(), "{}");
  EXPECT_EQ(set({{"a", 1}}), "null");
  EXPECT_EQ(stored(), "{\n  \"a\": 1\n}\n");
  struct stat st;
  ASSERT_EQ(::stat((t / "wexa/wexa-prefs.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  set({{"b", nullptr}});
  EXPECT_EQ(stored(), "{\n  \"a\": 1,\n  \"b\": null\n}\n");
  set({{"x", {{"old", 1}, {"keep", 2}}}});
  set({{"x", {{"new", true}}}});
  EXPECT_EQ(get(), R"({"a":1,"b":null,"x":{"new":true}})");
  // Anything but an object replaces the whole document, and is replaced whole.
  set(json::array({1, 2}));
  EXPECT_EQ(get(), "[1,2]");
  set({{"z", "\u00e9"}});
  EXPECT_EQ(stored(), "{\n  \"z\": \"\u00e9\"\n}\n");
}

TEST_F(Prefs, ReadsPastByteOrderMarksAndBlankFiles) {
  t.write("wexa/wexa-prefs.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\": [1]}");
  EXPECT_EQ(get(), R"({"a":[1]})");
  set({{"b", 2}});
  EXPECT_EQ(get(), R"({"a":[1],"b":2})");
  t.write("wexa/wexa-prefs.json", " \n\t");
  EXPECT_EQ(get(), "{}");
  set({{"c", 3}});
  EXPECT_EQ(get(), R"({"c":3})");
}

TEST_F(Prefs, MovesADamagedFileAsideInsteadOfWritingOverIt) {
  t.write("wexa/wexa-prefs.json", "{\"a\": 1, \"settings\": {");
  EXPECT_EQ(get().rfind("parse error at line 1, column ", 0), 0u) << get();
  // A number too large for a double is the reader's other failure, not a fault of the command.
  t.write("wexa/wexa-prefs.json", "{\"zoom\": 1e400}");
  EXPECT_EQ(get(), "number overflow parsing '1e400'");
  t.write("wexa/wexa-prefs.json", "{\"a\": 1, \"settings\": {");
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  set({{"b", 2}});
  EXPECT_EQ(get(), R"({"b":2})");
  int moved = 0;
  for (const auto& e : fs::directory_iterator(t / "wexa")) {
    auto name = e.path().filename().string();
    if (!name.starts_with("wexa-prefs.json.unreadable-")) continue;
    ++moved;
    EXPECT_GE(std::stoll(name.substr(27)), before);
    EXPECT_EQ(read_file(e.path()), "{\"a\": 1, \"settings\": {");
  }
  EXPECT_EQ(moved, 1);
}

TEST_F(Prefs, AnUnreadableFileStopsTheWriteAndChangesNothing) {
  t.mkdir("wexa/wexa-prefs.json");
  EXPECT_EQ(get(), "{}");
  EXPECT_EQ(set({{"a", 1}}), "Wexa could not read its settings file (Is a directory (os error 21)).");
  EXPECT_TRUE(fs::is_directory(t / "wexa/wexa-prefs.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "wexa"), fs::directory_iterator()), 1);
}

TEST_F(Prefs, AFileThatCannotBeLookedAtIsTheSystemsSentence) {
  t.mkdir("wexa");
  // A link to itself: looking at it fails, but not because nothing is there.
  fs::create_symlink("wexa-prefs.json", t / "wexa/wexa-prefs.json");
  EXPECT_EQ(get(), "Too many levels of symbolic links (os error 40)");
  // A link to nothing is a file not there yet.
  fs::remove(t / "wexa/wexa-prefs.json");
  fs::create_symlink("gone.json", t / "wexa/wexa-prefs.json");
  EXPECT_EQ(get(), "{}");
}

// No store the program writes is larger than 16 MiB: a bigger file is refused unread, not
// taken into memory, and the write that would merge into it changes nothing.
TEST_F(Prefs, AFileLargerThanAnyStoreIsNotRead) {
  const std::string huge = "{\"a\":1}" + std::string(17u << 20, ' ');
  t.write("wexa/wexa-prefs.json", huge);
  EXPECT_EQ(get(), "File too large (os error 27)");
  EXPECT_EQ(set({{"b", 2}}), "Wexa could not read its settings file (File too large (os error 27)).");
  EXPECT_EQ(stored().size(), huge.size());
}

TEST_F(Prefs, TheSameValueTwiceLeavesTheFileAlone) {
  set({{"a", 1}});
  auto first = fs::last_write_time(t / "wexa/wexa-prefs.json");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  set({{"a", 1}});
  EXPECT_EQ(fs::last_write_time(t / "wexa/wexa-prefs.json"), first);
}

TEST_F(Prefs, NoDataFolderIsASentence) {
  dir = std::nullopt;
  EXPECT_EQ(get(), "Wexa has no folder for its settings. Set HOME, or start it with --config-dir.");
  EXPECT_EQ(set({{"a", 1}}), "Wexa has no folder for its settings. Set HOME, or start it with --config-dir.");
}

}  // namespace
}  // namespace wexa
