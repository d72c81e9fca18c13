/*
 * Runs the spelling commands against the real built-in dictionary, with the user's word file in a
 * temporary folder. The engine is shared by the whole process, so the fixture empties it around
 * each test and the first command in a test builds it from that test's file. The cases look at
 * both sides of a command: what the engine accepts afterwards and which bytes and mode the file
 * has.
 */
#include "media/spelling.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>

#include "media/spell_dictionary.h"
#include "shell/app.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::read_file;

class Spelling : public ::testing::Test {
 protected:
  void SetUp() override {
    app.data_dir = config.path();
    // An engine left from earlier would still hold words from another folder, so the first command
    // here has to build a new one.
    drop_spell_dictionary();
  }
  void TearDown() override { drop_spell_dictionary(); }

  std::filesystem::path file() const { return config / "wexa-user-dictionary.txt"; }
  // `value()` throws when the command failed, so a load error fails the test instead of looking
  // like an empty list.
  json check(std::vector<std::string> words) { return spell_check(words, app).value(); }

  testing::TempDir config;
  App app;
};

TEST_F(Spelling, ChecksWordsAsGivenAgainstAllThreeSources) {
  EXPECT_EQ(check({"teh", "house", "Wexa"}), json::array({0}));
  // A repeated word is reported at each of its positions, here 0 and 2.
  EXPECT_EQ(check({"teh", "house", "teh"}), json::array({0, 2}));
  // The supplement, and the typographic apostrophe the affix file maps to the plain one.
  EXPECT_EQ(check({"Astro", "frontmatter", "pnpm", "don’t", "don't", "1st"}), json::array());
  EXPECT_EQ(check({}), json::array());

  // Exactly 6 suggestions come back, the most that the command returns.
  auto suggestions = json(spell_suggest("teh", app).value());
  EXPECT_EQ(suggestions.size(), 6u);
  EXPECT_TRUE(std::ranges::find(suggestions, json("the")) != suggestions.end()) << suggestions;
}

TEST_F(Spelling, UserWordsCountFromTheFirstBuild) {
  config.write("wexa-user-dictionary.txt", "  zorblat \r\n\n# zquux\nflimwex\n");
  // "zorblat" counts although its line has spaces and a "\r" around it. "zquux" stands on a
  // comment line, so position 2 is rejected.
  EXPECT_EQ(check({"zorblat", "flimwex", "zquux"}), json::array({2}));
  EXPECT_EQ(json(spell_user_words(app).value()), json::array({"zorblat", "flimwex"}));
}

TEST_F(Spelling, AddRefusesWhatIsNotOneWord) {
  // Beyond plain spaces, the cases cover a no-break space (U+00A0), the delete character (U+007F)
  // and the next-line control (U+0085). The blank entry becomes empty through trimming.
  const struct { const char* word; const char* want; } cases[] = {
      {"two words", "not a single word"}, {"a\u00A0b", "not a single word"}, {"", "not a single word"},
      {"   ", "not a single word"},       {"x\u007F", "not a single word"},  {"x\u0085y", "not a single word"},
      {"tab\tin", "not a single word"},   {"#x", "a word starting with # cannot be added to the dictionary"},
  };
  for (const auto& c : cases) EXPECT_EQ(spell_add(c.word, app).error(), c.want) << c.word;
  // The refusals come before any file step, so no file may appear.
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Spelling, TheWordFileIsMadeForTheUserAloneWhateverTheUmask) {
  // With a umask of 0 nothing is masked away, so 0600 can only come from the writer. The umask
  // belongs to the process and is put back before the first assertion that could end the test.
  const mode_t before = ::umask(0);
  auto added = spell_add("blorptastic", app);
  ::umask(before);
  ASSERT_TRUE(added.has_value()) << added.error();
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A word file made before (or by another program) open to everyone is the user's alone once
// Wexa writes it.
TEST_F(Spelling, AnOpenWordFileIsMadeTheUsersAloneOnTheNextWrite) {
  std::filesystem::create_directories(file().parent_path());
  { std::ofstream(file()) << "zorblet\n"; }
  // Set with chmod because the umask may narrow the mode of a newly created file.
  ASSERT_EQ(::chmod(file().c_str(), 0666), 0);
  auto added = spell_add("blorptastic", app);
  ASSERT_TRUE(added.has_value()) << added.error();
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Spelling, AddTidiesTheFileAndCountsAtOnce) {
  config.write("wexa-user-dictionary.txt", "# mine\n\n   word  \n");
  ASSERT_TRUE(spell_add("  blorptastic ", app).has_value());
  // Only the parsed words are written back, so the comment, the blank line and the padding are
  // gone.
  EXPECT_EQ(read_file(file()), "word\nblorptastic\n");
  EXPECT_EQ(check({"blorptastic"}), json::array());
  // An apostrophe is neither space nor control, so this is a single word.
  ASSERT_TRUE(spell_add("o'blorp", app).has_value());
  EXPECT_EQ(read_file(file()), "word\nblorptastic\no'blorp\n");
}

TEST_F(Spelling, AddOfAWordAlreadyThereWritesNothing) {
  config.write("wexa-user-dictionary.txt", "# keep me\n  word\n");
  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  ASSERT_TRUE(spell_add("word", app).has_value());
  struct stat after {};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(read_file(file()), "# keep me\n  word\n");
  // An atomic rewrite normally puts a new file in place, so an unchanged inode supports that
  // nothing was written, beyond the equal bytes.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Case matters: "Word" is another word.
  ASSERT_TRUE(spell_add("Word", app).has_value());
  // This add does rewrite the file, which is why the comment and the indentation disappear now.
  EXPECT_EQ(read_file(file()), "word\nWord\n");
}

TEST_F(Spelling, RemoveRewritesAndTheNextCheckRebuilds) {
  config.write("wexa-user-dictionary.txt", "# c\nzorblat\nflimwex\nzorblat\n");
  EXPECT_EQ(check({"zorblat"}), json::array());
  ASSERT_TRUE(spell_remove(" zorblat ", app).has_value());
  EXPECT_EQ(read_file(file()), "flimwex\n");
  // Both copies were removed, so the rebuilt engine rejects position 0 and still accepts
  // "flimwex".
  EXPECT_EQ(check({"zorblat", "flimwex"}), json::array({0}));
  // Removing a word that is not listed succeeds and leaves the same words.
  ASSERT_TRUE(spell_remove("absent", app).has_value());
  EXPECT_EQ(read_file(file()), "flimwex\n");
  ASSERT_TRUE(spell_remove("flimwex", app).has_value());
  // Removing the last word leaves an empty file, not a missing one.
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(read_file(file()), "");
}

TEST_F(Spelling, AFileThatIsNotTextKeepsItsBytes) {
  // The bytes 0xFF and 0xFE never occur in UTF-8, so the file as a whole does not count as text.
  const std::string bytes = "zorblat\n\xff\xfe latin-1 caf\xe9\n";
  config.write("wexa-user-dictionary.txt", bytes);
  const std::string want = "Your dictionary file " + file().string() + " could not be read as text, so Wexa left it unchanged.";
  EXPECT_EQ(spell_add("newword", app).error(), want);
  EXPECT_EQ(spell_remove("zorblat", app).error(), want);
  EXPECT_EQ(read_file(file()), bytes);
  // Reading it gives no words and no error.
  EXPECT_EQ(json(spell_user_words(app).value()), json::array());
  // "zorblat" stands on a readable line, yet it is rejected because none of the file's words are
  // used.
  EXPECT_EQ(check({"zorblat"}), json::array({0}));
}

TEST_F(Spelling, ParallelAddsKeepEveryWord) {
  // Each thread reads the list, appends one word and writes it back; without a lock around all
  // three steps, some of the 50 words would be lost. The threads also compete for the first build
  // of the engine.
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i)
    threads.emplace_back([this, i] { EXPECT_TRUE(spell_add("qxword" + std::to_string(i), app).has_value()); });
  for (auto& t : threads) t.join();
  auto words = json(spell_user_words(app).value());
  EXPECT_EQ(words.size(), 50u);
  // Looked up one by one because the threads may finish in any order.
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(std::ranges::find(words, json("qxword" + std::to_string(i))) != words.end()) << i;
}

TEST_F(Spelling, NoDataFolderFailsOnlyTheFileSteps) {
  // No data folder is set here. Checking and listing still work from the built-in data, while
  // adding fails once it needs the file's path.
  App bare;
  EXPECT_EQ(json(spell_check({"teh"}, bare).value()), json::array({0}));
  EXPECT_EQ(json(spell_user_words(bare).value()), json::array());
  EXPECT_EQ(spell_add("zorblat", bare).error(), "Wexa could not find its application data folder.");
}

}  // namespace
}  // namespace wexa
