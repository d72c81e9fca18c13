/*
 * Checks that reads, writes and creates through vault paths do not reach a folder outside the open
 * project, even when a directory on the path becomes a symlink. Each test calls set_open_project
 * first, since the beneath functions are handed a path but no root. The first two tests change
 * folders by hand between calls and compare exact errors. The last one races a swapping thread
 * against the vault calls, then looks for leaked text in the results and compares tree_digest of
 * the outside folder before and after.
 */
#include "vault/beneath.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "links/scan_links.h"
#include "links/search_notes.h"
#include "prefs/wexa_json.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/data_files.h"
#include "vault/entry_create.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/notes_scan.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using wexa::testing::read_file;
using wexa::testing::TempDir;

// Paths go through a std::set so that the digest does not depend on the order in which the
// directory is listed. Names go in as well as contents, so a stray new folder also changes the
// digest.
std::string tree_digest(const fs::path& root) {
  std::ostringstream out;
  std::set<fs::path> all;
  for (auto& e : fs::recursive_directory_iterator(root)) all.insert(e.path());
  for (const auto& p : all) {
    out << p.lexically_relative(root).string() << '\n';
    if (fs::is_regular_file(fs::symlink_status(p))) out << std::ifstream(p, std::ios::binary).rdbuf() << '\n';
  }
  return out.str();
}

TEST(Beneath, OpensOnlyWhatStaysInsideTheProject) {
  TempDir vault, outside;
  vault.write("a/n.md", "inside\n");
  outside.write("n.md", "OUTSIDE\n");
  set_open_project(vault.path(), std::nullopt);
  EXPECT_EQ(read_beneath(vault / "a/n.md", 100), "inside\n");
  // The checked path became a link leading out: refused, not followed.
  fs::rename(vault / "a", vault / "b");
  fs::create_directory_symlink(outside.path(), vault / "a");
  EXPECT_EQ(read_beneath(vault / "a/n.md", 100).error(), "path escapes vault");
  EXPECT_EQ(write_beneath(vault / "a/n.md", "x").error().code, EXDEV);
  EXPECT_EQ(create_beneath(vault / "a/new.md", "x").error().code, EXDEV);
  // No link is involved here: a plain path into another folder gets the same refusal.
  EXPECT_EQ(read_beneath(outside / "n.md", 100).error(), "path escapes vault");
  // A link staying inside may be followed.
  fs::remove(vault / "a");
  // The target is relative, so it resolves from the vault folder, where the rename above left the
  // note as b/n.md.
  fs::create_directory_symlink("b", vault / "a");
  EXPECT_EQ(read_beneath(vault / "a/n.md", 100), "inside\n");
  // A vanished folder is not made again by a write, only by a create.
  EXPECT_EQ(write_beneath(vault / "gone/n.md", "x").error().code, ENOENT);
  EXPECT_FALSE(fs::exists(vault / "gone"));
  ASSERT_TRUE(create_beneath(vault / "made/deep/n.md", "x"));
  EXPECT_EQ(read_file(vault / "made/deep/n.md"), "x");
  EXPECT_EQ(read_file(outside / "n.md"), "OUTSIDE\n");
}

TEST(Beneath, WriteNoteAnswersTheVanishedFolderSentence) {
  TempDir vault;
  vault.write("f/n.md", "x");
  set_open_project(vault.path(), std::nullopt);
  // The gate resolved the path; the folder goes before the write lands.
  fs::remove_all(vault / "f");
  EXPECT_EQ(write_beneath(vault / "f/n.md", "y").error().code, ENOENT);
  EXPECT_EQ(write_note(vault.path().string(), (vault / "f/n.md").string(), "y").error(),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(vault / "f"));
}

// One thread swaps a folder of the vault (and its .wexa folder) between itself and a link to an
// outside folder while another reads, writes, creates, walks and searches below it. Whatever
// the interleaving, nothing outside is read, written, or left behind.
TEST(Beneath, AFolderSwappedForALinkNeverLetsAnythingOut) {
  TempDir vault, outside;
  vault.write("race/n.md", "inside\n");
  vault.write("race/d.json", "{}");
  vault.write(".wexa/w.json", "{}");
  // The marker word sits in title, body and link target, so a scan, a search or a link listing
  // could each show a leak. File names match those in the vault, so a lookup through the swapped
  // folder finds something to leak.
  outside.write("n.md", "---\ntitle: OUTSIDE\n---\nOUTSIDE [l](OUTSIDE.md)\n");
  outside.write("d.json", "{\"outside\":1}");
  outside.write("w.json", "{\"outside\":1}");
  fs::create_directory_symlink(outside.path(), vault / "swap");
  fs::create_directory_symlink(outside.path(), vault / ".wexa-swap");
  set_open_project(vault.path(), std::nullopt);
  const std::string before = tree_digest(outside.path());
  const std::string v = vault.path().string();
  const std::string note = (vault / "race/n.md").string();

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      // RENAME_EXCHANGE trades the two names in one atomic step, so race and .wexa are never
      // missing: each is either the real folder or the link.
      for (const auto& [a, b] : {std::pair{"race", "swap"}, std::pair{".wexa", ".wexa-swap"}})
        if (::renameat2(AT_FDCWD, (vault / a).c_str(), AT_FDCWD, (vault / b).c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  long calls = 0, outside_text = 0;
  std::string first_leak;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i) {
    NewNoteRequest create;
    create.vault = v;
    create.folder = "race";
    create.slug = "made " + std::to_string(i);
    create.file_organization = i % 2 == 0 ? "file" : "folder";
    create.index_file_name = "index";
    create.content = "new\n";
    // The braced list is evaluated in full before the loop body starts, so a round makes all
    // twelve calls and then checks their results. A call may fail while the link is in place, so
    // success is not asserted.
    for (const Result& r : {read_note(v, note), write_note(v, note, "inside\n"),
                            write_data_file(v, "race/d.json", "{}"),
                            create_note_file(v, (vault / ("race/new-" + std::to_string(i) + ".md")).string(), "new\n"),
                            read_data_file(v, "race/d.json"), create_note_at(create), read_notes(v), scan_notes(v),
                            search_notes(v, "OUTSIDE", 10), scan_links(v), read_wexa_json(v, ".wexa/w.json"),
                            write_wexa_json(v, ".wexa/w.json", {{"k", i}})}) {
      ++calls;
      const std::string text = encoded_value(r).value_or(std::string());
      if (text.find("OUTSIDE") != std::string::npos || text.find("outside") != std::string::npos) {
        if (first_leak.empty()) first_leak = text.substr(0, 300);
        ++outside_text;
      }
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(calls, 0);
  // With no successful swap the checks below would pass without any race having taken place.
  EXPECT_GT(swaps, 0);
  EXPECT_EQ(outside_text, 0) << first_leak;
  // A create that slipped through in round 5 would show here as a new name, new-5.md, even if no
  // call returned outside text.
  EXPECT_EQ(tree_digest(outside.path()), before);
}

}  // namespace
}  // namespace wexa
