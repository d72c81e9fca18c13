// A cloned repository can hold a chain of folders far deeper than any site: the walks stop at
// kMaxFolderDepth, and copies and moves that would reach past it refuse and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/move_copy.h"
#include "vault/notes_scan.h"
#include "vault/walk_guard.h"
#include "vault/watcher.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

// "c/c/.../c" `depth` folders deep, each holding n.md.
std::string chain(const TempDir& vault, std::string_view top, std::size_t depth) {
  std::string rel(top);
  for (std::size_t level = 1; level <= depth; ++level) {
    vault.write(rel + "/n.md", "x");
    if (level < depth) rel += "/c";
  }
  return rel;
}

// How many folders deep the listing goes, following the first folder of each level.
std::size_t listed_depth(const ordered_json& entries) {
  for (const auto& e : entries)
    if (e["isDir"].get<bool>()) return 1 + listed_depth(e["children"]);
  return 0;
}

std::size_t deepest_rel(const ordered_json& notes) {
  std::size_t deepest = 0;
  for (const auto& n : notes) {
    const std::string rel = n["relPath"].get<std::string>();
    deepest = std::max<std::size_t>(deepest, std::count(rel.begin(), rel.end(), '/'));
  }
  return deepest;
}

class DeepFolders : public ::testing::Test {
 protected:
  TempDir vault;
  void SetUp() override { set_open_project(vault.path(), std::nullopt); }
  std::string v() const { return vault.path().string(); }
  std::string p(std::string_view rel) const { return (vault / rel).string(); }
  static std::string answer(const Result& r) { return r ? r->get<std::string>() : "error: " + r.error(); }
  // Every entry below the vault (a copy made and removed again changes its folder's time).
  std::set<fs::path> snapshot() const {
    std::set<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(vault.path())) out.insert(e.path());
    return out;
  }
};

TEST_F(DeepFolders, WalksStopAtTheBound) {
  chain(vault, "c", 300);
  // The listing shows the folder one past the bound, but not what it holds.
  EXPECT_EQ(listed_depth(build_vault_tree(vault.path(), false)), kMaxFolderDepth + 1);
  const struct {
    const char* walk;
    std::function<ordered_json()> notes;
  } walks[] = {
      {"scan_notes", [&] { return scan_notes(v()).value(); }},
      {"read_notes", [&] { return read_notes(v()).value(); }},
      {"walk_note_files",
       [&] {
         ordered_json out = ordered_json::array();
         walk_note_files(vault.path(), [&](const NoteFile& n) { out.push_back({{"relPath", n.rel_path}}); });
         return out;
       }},
  };
  for (const auto& w : walks) {
    ordered_json notes = w.notes();
    // n.md of every folder down to the one at the bound.
    EXPECT_EQ(notes.size(), kMaxFolderDepth) << w.walk;
    EXPECT_EQ(deepest_rel(notes), kMaxFolderDepth) << w.walk;
  }
  std::string deep = "/c";
  for (std::size_t i = 1; i < kMaxFolderDepth; ++i) deep += "/c";
  EXPECT_TRUE(is_watched_folder(v(), vault.path().string() + deep));
  EXPECT_FALSE(is_watched_folder(v(), vault.path().string() + deep + "/c"));
}

// The folder `depth` folders deep in a chain below `top`.
std::string at_depth(std::string_view top, std::size_t depth) {
  std::string rel(top);
  for (std::size_t level = 1; level < depth; ++level) rel += "/c";
  return rel;
}

TEST_F(DeepFolders, CopiesAndMovesPastTheBoundRefuseAndChangeNothing) {
  chain(vault, "fits", kMaxFolderDepth);
  chain(vault, "over", kMaxFolderDepth + 1);
  chain(vault, "half", 200);
  chain(vault, "low", 100);
  vault.write("top.md", "x");
  vault.write("page/index.md", "x");
  const auto before = snapshot();

  const std::string copy_refused = "error: this folder nests too deeply to copy (over 256 folders deep)";
  const std::string move_refused = "error: this would nest folders too deeply (over 256 folders deep)";
  EXPECT_EQ(answer(duplicate_folder(v(), p("over"))), copy_refused);
  EXPECT_EQ(answer(duplicate_folder(v(), p(at_depth("over", 2)))), copy_refused);
  EXPECT_EQ(answer(move_folder(v(), p("half"), p(at_depth("low", 100)))), move_refused);
  EXPECT_EQ(answer(move_note(v(), p("page/index.md"), p(at_depth("fits", kMaxFolderDepth)))), move_refused);
  EXPECT_EQ(answer(move_note(v(), p("top.md"), p(at_depth("over", kMaxFolderDepth + 1)))), move_refused);
  EXPECT_EQ(answer(move_file(v(), p("top.md"), p(at_depth("over", kMaxFolderDepth + 1)))), move_refused);
  EXPECT_TRUE(snapshot() == before);

  // Up to the bound itself they go through.
  EXPECT_EQ(answer(duplicate_folder(v(), p("fits"))), p("fits 1"));
  EXPECT_EQ(answer(duplicate_folder(v(), p(at_depth("fits", 2)))), p("fits/c 1"));
  EXPECT_EQ(answer(move_folder(v(), p("low"), p(at_depth("half", 156)))), p(at_depth("half", 156) + "/low"));
  EXPECT_EQ(answer(move_note(v(), p("top.md"), p(at_depth("fits", kMaxFolderDepth)))),
            p(at_depth("fits", kMaxFolderDepth) + "/top.md"));
}

}  // namespace
}  // namespace wexa
