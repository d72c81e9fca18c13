// A cloned repository can hold a chain of folders far deeper than any site: the walks of the
// vault stop at kMaxFolderDepth.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "links/rewrite_links.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/notes_scan.h"
#include "vault/tags.h"
#include "vault/walk_guard.h"
#include "vault/watcher.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;

// "c/c/.../c" `depth` folders deep, each holding n.md.
void chain(const TempDir& vault, std::string_view top, std::size_t depth) {
  std::string rel(top);
  for (std::size_t level = 1; level <= depth; ++level, rel += "/c") vault.write(rel + "/n.md", "x");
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

TEST(DeepFolders, WalksStopAtTheBound) {
  TempDir vault;
  set_open_project(vault.path(), std::nullopt);
  const std::string v = vault.path().string();
  chain(vault, "c", 300);
  // The listing shows the folder one past the bound, but not what it holds.
  EXPECT_EQ(listed_depth(build_vault_tree(vault.path(), false)), kMaxFolderDepth + 1);
  const struct {
    const char* walk;
    std::function<ordered_json()> notes;
  } walks[] = {
      {"scan_notes", [&] { return answer_value(scan_notes(v).value()); }},
      {"read_notes", [&] { return read_notes(v).value(); }},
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
  EXPECT_TRUE(is_watched_folder(v, vault.path().string() + deep));
  EXPECT_FALSE(is_watched_folder(v, vault.path().string() + deep + "/c"));
}

// The folder one past the bound, listed but not entered.
std::string past_bound_folder(const TempDir& vault) {
  std::string rel = "c";
  for (std::size_t i = 0; i < kMaxFolderDepth; ++i) rel += "/c";
  return (vault.path() / rel).string();
}

// What lies below the bound is not shown and not rewritten, and each says so: the listing marks
// the folder it did not enter, and a rewrite names it among what it could not reach.
TEST(DeepFolders, WhatLiesPastTheBoundIsNamed) {
  TempDir vault;
  set_open_project(vault.path(), std::nullopt);
  const std::string v = vault.path().string();
  chain(vault, "c", 300);
  vault.write("top.md", "---\ntags: [old]\n---\nSee [n](c/n.md).\n");
  // The folder at the bound is marked; none above it is.
  const ordered_json* level = nullptr;
  ordered_json tree = build_vault_tree(vault.path(), false);
  std::size_t marked = 0, depth = 0;
  for (level = &tree; level != nullptr; ++depth) {
    const ordered_json* next = nullptr;
    for (const auto& e : *level) {
      if (!e["isDir"].get<bool>()) continue;
      if (e.value("pastBound", false)) {
        ++marked;
        EXPECT_EQ(e["path"], past_bound_folder(vault));
        EXPECT_EQ(depth, kMaxFolderDepth);
      }
      next = &e["children"];
    }
    level = next;
  }
  EXPECT_EQ(marked, 1u);
  auto renamed = rename_tag(v, "old", "new");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ((*renamed)["skipped"], ordered_json::array({past_bound_folder(vault)}));
  auto rewritten = rewrite_links(v, "c/n.md", "c/m.md");
  ASSERT_TRUE(rewritten) << rewritten.error();
  EXPECT_EQ((*rewritten)["skipped"], ordered_json::array({past_bound_folder(vault)}));
}

}  // namespace
}  // namespace wexa
