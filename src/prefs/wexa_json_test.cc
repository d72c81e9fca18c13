/*
 * Runs the settings reader and writer on a fresh temporary vault for each test and checks both the
 * answers and the bytes left on disk. SetUp makes the vault the open project, because the gate
 * refuses locations outside it. Files put there through vault_.write go round the writer under
 * test, so they count as older files that this run did not create.
 */
#include "prefs/wexa_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using wexa::testing::read_file;
using wexa::testing::TempDir;
namespace fs = std::filesystem;

class WexaJson : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(vault_.path(), std::nullopt); }
  Result read(std::string_view rel) { return read_wexa_json(vault_.path().string(), rel); }
  Result write(std::string_view rel, const json& updates) {
    return write_wexa_json(vault_.path().string(), rel, updates);
  }
  TempDir vault_;
};

TEST_F(WexaJson, RefusesPathsOutsideTheWexaFolderBeforeReading) {
  // `a..b.json` is refused although it leaves no folder, because any ".." in the text is enough.
  // The upper-case entries show that case counts, and `.wexa.json` lacks the slash after the
  // folder name.
  for (const char* rel : {"..", ".wexa/../x.json", ".wexa/a..b.json", ".wexa/x.JSON", ".WEXA/x.json", "notes/x.json",
                          ".wexa.json"}) {
    EXPECT_EQ(read(rel).error(), std::string("not a .wexa JSON path: ") + rel);
    EXPECT_EQ(write(rel, {{"a", 1}}).error(), std::string("not a .wexa JSON path: ") + rel);
  }
  // The refused writes must not even have made the folder.
  EXPECT_FALSE(fs::exists(vault_ / ".wexa"));
  EXPECT_EQ(write(".wexa\\config.json", {{"a", 1}}), true);
  EXPECT_EQ(read_file(vault_ / ".wexa/config.json"), "{\n  \"a\": 1,\n  \"schemaVersion\": 1\n}\n");
  // This path has the right start and end and no "..", so it passes the text tests and is stopped
  // by the folder join, hence the other sentence.
  EXPECT_EQ(read(".wexa/./config.json").error(), "invalid folder path");

  // A .wexa that links out of the vault is neither read nor written.
  TempDir outside;
  outside.write("x.json", "{\"secret\": 1}");
  // The write above made a real .wexa folder, which has to go before a link can take its name.
  fs::remove_all(vault_ / ".wexa");
  fs::create_directory_symlink(outside.path(), vault_ / ".wexa");
  EXPECT_EQ(read(".wexa/x.json").error(), "path escapes vault");
  EXPECT_EQ(write(".wexa/x.json", {{"a", 1}}).error(), "path escapes vault");
  EXPECT_EQ(read_file(outside / "x.json"), "{\"secret\": 1}");
}

TEST_F(WexaJson, ExplainsEveryFileItWillNotWrite) {
  const std::string tail_defaults = ". Wexa is using defaults and will not write to the file.";
  const struct {
    const char* bytes;
    std::string problem;
  } cases[] = {
      {"{\"a\": 1}\n<<<<<<< HEAD\n{}\n>>>>>>> other\n",
       "f.json has unresolved git merge conflict markers in it. Wexa is using defaults and will not write to the file "
       "until the conflict is resolved."},
      {"[]", "f.json is valid JSON but not an object, so Wexa cannot read it. Wexa is using defaults and has left the "
             "file alone."},
      {"{\"a\": \"\xFF\"}", "f.json could not be read (it is not UTF-8 text)" + tail_defaults},
  };
  // Each case checks three things: the read gives null data with the sentence, the write fails
  // with that same sentence, and the bytes stay as they were.
  for (const auto& c : cases) {
    vault_.write(".wexa/f.json", c.bytes);
    auto got = read(".wexa/f.json");
    ASSERT_TRUE(got);
    // The sentence names the path as the caller gave it.
    std::string want = ".wexa/" + c.problem;
    EXPECT_EQ(*got, (ordered_json{{"data", nullptr}, {"problem", want}})) << c.bytes;
    EXPECT_EQ(write(".wexa/f.json", {{"b", 2}}).error(), want);
    EXPECT_EQ(read_file(vault_ / ".wexa/f.json"), c.bytes);
  }
  // A line of = alone is no marker: the file is then merely not JSON.
  vault_.write(".wexa/f.json", "{\"a\": 1}\n=======\n");
  auto eq = read(".wexa/f.json");
  ASSERT_TRUE(eq);
  EXPECT_TRUE(eq->at("problem").get<std::string>().starts_with(".wexa/f.json is not valid JSON (")) << *eq;
  EXPECT_TRUE(eq->at("problem").get<std::string>().ends_with("). Wexa is using defaults and has left the file alone."));
  // The reader's sentence quotes where it stopped, here inside "é": the answer stays encodable.
  vault_.write(".wexa/f.json", "{\"a\": 0\xC3\xA9}");
  auto cut = read(".wexa/f.json");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->at("problem").get<std::string>().starts_with(".wexa/f.json is not valid JSON (")) << *cut;
  // dump throws on text that is not UTF-8. "é" is the two bytes C3 A9, so a sentence cut between
  // them would fail here if it were passed on raw.
  EXPECT_NO_THROW((void)cut->dump());
  // The largest double is about 1.8e308, so this number is well formed but out of range.
  vault_.write(".wexa/f.json", "{\"a\": 2e308}");
  EXPECT_EQ(read(".wexa/f.json")->at("problem"),
            ".wexa/f.json is not valid JSON (number overflow parsing '2e308'). Wexa is using defaults and has left "
            "the file alone.");

  // A folder standing where the file should be cannot be read.
  fs::create_directories(vault_ / ".wexa/dir.json");
  EXPECT_EQ(read(".wexa/dir.json")->at("problem"),
            ".wexa/dir.json could not be read (Is a directory (os error 21))" + tail_defaults);

  // Empty, white space alone, and a byte order mark followed by blanks all count as absent, so
  // there is neither data nor a problem.
  for (const char* blank : {"", " \n\t ", "\xEF\xBB\xBF  "}) {
    vault_.write(".wexa/blank.json", blank);
    EXPECT_EQ(*read(".wexa/blank.json"), (ordered_json{{"data", nullptr}, {"problem", nullptr}}));
  }
  vault_.write(".wexa/bom.json", "\xEF\xBB\xBF{\"b\": 1, \"a\": [2]}");
  // The inner {2} builds the array [2], and json objects compare without regard to the order of
  // keys in the file.
  EXPECT_EQ(read(".wexa/bom.json")->at("data"), (json{{"a", {2}}, {"b", 1}}));
  // The file itself is fine here; the argument is refused for being an array.
  EXPECT_EQ(write(".wexa/bom.json", json::array()).error(), "updates must be a JSON object");
}

TEST_F(WexaJson, ReadsANewerSchemaButNeverWritesIt) {
  vault_.write(".wexa/config.json", "{\"schemaVersion\": 2, \"x\": 1}");
  auto got = read(".wexa/config.json");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->at("data"), (json{{"schemaVersion", 2}, {"x", 1}}));
  EXPECT_EQ(got->at("problem"),
            ".wexa/config.json was written by a newer version of Wexa (schema 2). Wexa is reading what it understands "
            "and will not write to the file.");
  EXPECT_EQ(write(".wexa/config.json", {{"y", 1}}).error(),
            ".wexa/config.json was written by a newer version of Wexa (schema 2), so Wexa will not overwrite it.");

  // A fraction, a string and a negative number each count as schema 1, so the file stays writable
  // and the odd value is replaced by 1.
  for (const char* version : {"2.5", "\"2\"", "-3"}) {
    vault_.write(".wexa/config.json", std::string("{\"schemaVersion\": ") + version + "}");
    EXPECT_EQ(read(".wexa/config.json")->at("problem"), nullptr) << version;
    EXPECT_EQ(write(".wexa/config.json", {{"Z", true}, {"a", {{"y", 1}, {"B", 2}}}}), true) << version;
    // Keys are sorted by bytes at every depth, which puts upper case first: "Z" before "a", and
    // "B" before "y".
    EXPECT_EQ(read_file(vault_ / ".wexa/config.json"),
              "{\n  \"Z\": true,\n  \"a\": {\n    \"B\": 2,\n    \"y\": 1\n  },\n  \"schemaVersion\": 1\n}\n");
  }
  EXPECT_EQ(write(".wexa/config.json", {{"Z", true}}), false);  // the same bytes again
}

TEST_F(WexaJson, UndoneChoicesRemoveWhatThisRunCreatedButOnlyReduceOlderFiles) {
  // Removing a key from a file that does not exist leaves an empty object, so the call answers
  // false before a folder is made.
  EXPECT_EQ(write(".wexa/types.json", {{"types", nullptr}}), false);
  EXPECT_FALSE(fs::exists(vault_ / ".wexa"));

  EXPECT_EQ(write(".wexa/types.json", {{"types", {{"tags", "list"}}}}), true);
  // This run made both the file and the folder, so taking back the only key removes both.
  EXPECT_EQ(write(".wexa/types.json", {{"types", nullptr}}), true);
  EXPECT_FALSE(fs::exists(vault_ / ".wexa"));

  vault_.write(".wexa/older.json", "{\"types\": {\"a\": \"text\"}, \"schemaVersion\": 1}\n");
  EXPECT_EQ(write(".wexa/older.json", {{"types", nullptr}}), true);
  // The older file is cut down to its schema version and not deleted, because no write of this run
  // created it.
  EXPECT_EQ(read_file(vault_ / ".wexa/older.json"), "{\n  \"schemaVersion\": 1\n}\n");

  // A folder holding something else stays.
  EXPECT_EQ(write(".wexa/new.json", {{"k", 1}}), true);
  EXPECT_EQ(write(".wexa/new.json", {{"k", nullptr}}), true);
  EXPECT_FALSE(fs::exists(vault_ / ".wexa/new.json"));
  EXPECT_TRUE(fs::exists(vault_ / ".wexa/older.json"));
}

TEST_F(WexaJson, ParallelWritesOfOneFileAllLand) {
  // Each thread reads, merges and writes the same file. Without the lock for that file, two could
  // start from the same contents and the later would drop the other's key.
  std::vector<std::jthread> writers;
  for (int i = 0; i < 50; ++i)
    writers.emplace_back([this, i] {
      auto r = write(".wexa/config.json", {{"key" + std::to_string(i), i}});
      EXPECT_TRUE(r) << r.error();
    });
  // Destroying a jthread joins it, so after this line all the writes have ended.
  writers.clear();
  auto data = read(".wexa/config.json")->at("data");
  // Fifty keys and schemaVersion make 51.
  EXPECT_EQ(data.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(data["key" + std::to_string(i)], i);
}

}  // namespace
}  // namespace wexa
