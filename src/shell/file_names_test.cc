/*
 * Checks slugs as plain input and output, and file creation against real temporary folders. The
 * creation tests cover numbering, refusal before any change on disk, parallel calls and the
 * wording of a failure.
 */
#include "shell/file_names.h"

#include <future>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "shell/atomic_write.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using testing::read_file;
using testing::TempDir;

// The rows cover separators at the ends, the one underscore that may stay, input with nothing to
// keep, and letters and digits outside ASCII. The emoji is neither, so it turns into a hyphen.
TEST(Slugify, FoldsEverythingButLettersAndDigits) {
  const struct { const char* in; const char* out; } cases[] = {
      {"Hello, World!", "hello-world"},
      {"  --Déjà vu--  ", "déjà-vu"},
      {"_Drafts 2024", "_drafts-2024"},
      {"__init__", "_init"},
      {"!!!", "untitled"},
      {"_", "untitled"},
      {"_!!", "untitled"},
      {"", "untitled"},
      {"Straße 中文 ٣", "straße-中文-٣"},
      {"ΟΔΟΣ", "οδος"},
      {"a🙂b", "a-b"},
      {"Screen Shot", "screen-shot"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugify(c.in), c.out) << c.in;
}

TEST(WriteUniqueFile, TakesTheFirstFreeName) {
  TempDir dir;
  auto folder = dir / "assets/img";  // made on the way
  // Both stem and extension are lowered, so the differently cased hints here compete for one name
  // and get no suffix, then 1, then 2.
  EXPECT_EQ(write_unique_file(folder, "Screen Shot.PNG", "1"), (folder / "screen-shot.png").string());
  EXPECT_EQ(write_unique_file(folder, "Screen Shot.PNG", "2"), (folder / "screen-shot-1.png").string());
  EXPECT_EQ(write_unique_file(folder, "screen shot.png", "3"), (folder / "screen-shot-2.png").string());
  EXPECT_EQ(read_file(folder / "screen-shot.png"), "1");
  EXPECT_EQ(read_file(folder / "screen-shot-1.png"), "2");
  EXPECT_EQ(write_unique_file(folder, "###.png", "x"), (folder / "untitled.png").string());
  // Only the last part of the hint counts; its directories do not move the file out of the folder.
  EXPECT_EQ(write_unique_file(folder, "/elsewhere/Logo.SVG", "<svg/>"), (folder / "logo.svg").string());
  EXPECT_TRUE(is_own_write(folder / "logo.svg"));
}

TEST(WriteUniqueFile, RefusesOtherTypesBeforeMakingAnything) {
  TempDir dir;
  auto folder = dir / "new";
  const struct { const char* hint; const char* error; } cases[] = {
      {"clip", "file type not allowed: ."},
      {".png", "file type not allowed: ."},
      {"run.SH", "file type not allowed: .sh"},
      {"a.png.exe", "file type not allowed: .exe"},
      {"x.p\xFFg", "file type not allowed: ."},
  };
  for (const auto& c : cases) EXPECT_EQ(write_unique_file(folder, c.hint, "x").error(), c.error) << c.hint;
  // The folder did not exist before, so its absence shows that refusal comes ahead of any
  // creation.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(WriteUniqueFile, ParallelCallsGetDistinctFiles) {
  TempDir dir;
  // Declared after dir, so it is destroyed first; futures from std::async wait for their thread,
  // and no call outlives the folder.
  std::vector<std::future<std::expected<std::string, std::string>>> calls;
  // All 16 calls compete for "photo.jpg" with different bytes. The async policy gives each its own
  // thread.
  for (int i = 0; i < 16; ++i)
    calls.push_back(std::async(std::launch::async, [&dir, i] {
      return write_unique_file(dir.path(), "photo.jpg", "bytes " + std::to_string(i));
    }));
  std::set<std::string> paths, contents;
  for (auto& c : calls) {
    auto r = c.get();
    ASSERT_TRUE(r) << r.error();
    paths.insert(*r);
    contents.insert(read_file(*r));
  }
  // Sets drop duplicates, so 16 entries mean 16 different paths.
  EXPECT_EQ(paths.size(), 16u);
  EXPECT_EQ(contents.size(), 16u);  // nobody's bytes replaced another's
}

TEST(WriteUniqueFile, AnswersTheUserSentenceWhenTheFolderCannotBeMade) {
  TempDir dir;
  dir.write("file", "x");
  // "file" is a regular file, so no folder can be made below it. The sentence names "sub", the
  // last part of the folder asked for.
  EXPECT_EQ(write_unique_file(dir / "file/sub", "a.png", "x").error(), "sub is no longer where Wexa left it.");
}

}  // namespace
}  // namespace wexa
