#include "vault/scan_memory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

struct stat stat_of(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Writes over the file in place, so it keeps its inode, as an editor saving in place does.
void overwrite(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void set_times(const fs::path& path, const timespec& modified) {
  const timespec times[2] = {modified, modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Waits until every file written so far has a change time more than 2 seconds past.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

std::string title_of(const ordered_json& notes, const std::string& rel) {
  for (const auto& note : notes)
    if (note["relPath"] == rel) return note["frontmatter"].value("title", "");
  return "(not listed)";
}

timespec seconds_after(const timespec& t, int s) { return {t.tv_sec + s, t.tv_nsec}; }

const auto kEntry = std::make_shared<const std::string>("{}");

TEST(ScanMemory, KeepsOnlyAFileWhoseTimesLieTwoSecondsBeforeItsRead) {
  TempDir dir;
  auto path = dir.write("a.md", "---\ntitle: one\n---\n");
  const struct stat st = stat_of(path);
  const timespec latest = st.st_ctim.tv_sec > st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim;
  EXPECT_FALSE(remembered_if_settled(st, latest, kEntry));
  EXPECT_FALSE(remembered_if_settled(st, seconds_after(latest, 1), kEntry));
  auto kept = remembered_if_settled(st, seconds_after(latest, 3), kEntry);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(still_as_read(*kept, stat_of(path)));
  // The same size with the last-write time set back to what it was: only the change time moved.
  overwrite(path, "---\ntitle: two\n---\n");
  set_times(path, st.st_mtim);
  const struct stat after = stat_of(path);
  ASSERT_EQ(after.st_size, st.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
  EXPECT_FALSE(still_as_read(*kept, after));
}

TEST(ScanMemory, AScanSeesEveryChangeToANoteItKept) {
  TempDir vault;
  vault.write("same-size.md", "---\ntitle: one\n---\nbody\n");
  vault.write("grown.md", "---\ntitle: short\n---\n");
  vault.write("kept.md", "---\ntitle: kept\n---\n");
  vault.write("gone.md", "---\ntitle: gone\n---\n");
  vault.write("blog/moved.md", "---\ntitle: moved\n---\n");
  const struct stat before = stat_of(vault / "same-size.md");
  let_settle();
  set_open_project(vault.path(), std::nullopt);
  const std::string root = vault.path().string();
  auto first = scan_notes(root);
  ASSERT_TRUE(first) << first.error();
  auto kept = recall_scanned_notes(root);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 5u) << "every settled note is kept";
  {
    // Scans at once, each taking what another keeps, answer alike.
    std::vector<std::string> answers(4);
    std::vector<std::jthread> scans;
    for (auto& answer : answers)
      scans.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
          forget_scanned_notes();
          answer = *encoded_value(scan_notes(root));
        }
      });
    scans.clear();
    for (const auto& answer : answers) EXPECT_EQ(answer, *encoded_value(first));
  }

  // Within the same second: the same size, the last-write time put back, only the change time moved.
  overwrite(vault / "same-size.md", "---\ntitle: two\n---\nbody\n");
  set_times(vault / "same-size.md", before.st_mtim);
  overwrite(vault / "grown.md", "---\ntitle: much longer\n---\n");
  fs::remove(vault / "gone.md");
  fs::rename(vault / "blog/moved.md", vault / "moved.md");
  auto second = scan_notes(root);
  ASSERT_TRUE(second) << second.error();
  const ordered_json notes = answer_value(*second);
  EXPECT_EQ(title_of(notes, "same-size.md"), "two");
  EXPECT_EQ(title_of(notes, "grown.md"), "much longer");
  EXPECT_EQ(title_of(notes, "kept.md"), "kept");
  EXPECT_EQ(title_of(notes, "gone.md"), "(not listed)");
  EXPECT_EQ(title_of(notes, "moved.md"), "moved");
  EXPECT_EQ(*encoded_value(second), [&] {
    forget_scanned_notes();
    return *encoded_value(scan_notes(root));
  }()) << "a scan that takes kept notes answers as one that reads them all";
  // Notes just changed are read again next time; notes gone are let go.
  kept = recall_scanned_notes(root);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->contains("same-size.md"));
  EXPECT_FALSE(kept->contains("gone.md"));
}

}  // namespace
}  // namespace wexa
