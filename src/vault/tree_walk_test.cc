/*
 * Compares collect_vault_tree with walk_vault_tree on one generated tree with several kinds of
 * links. The plain walk is the reference: its visits and the collected list are both reduced to
 * Seen records and compared as vectors, so a change of order fails as well as a missing file. A
 * second collection passes a visit callback and checks that each file's answer ends up in that
 * file's own mark.
 */
#include "vault/tree_walk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <random>
#include <set>

#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;
namespace fs = std::filesystem;

struct Seen {
  std::string path, rel;
  bool stat_known, link;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.rel << (s.link ? " (link)" : ""); }

TEST(CollectVaultTree, ListsWhatTheOneThreadWalkVisitsInItsOrder) {
  TempDir vault;
  // The seed is fixed and the engine's output is set by the C++ standard, so every run builds the
  // same tree.
  std::mt19937 random(7);
  const char* names[] = {"a", "b", "c d", "node_modules", "dist", "Dist", ".hidden", "ü"};
  for (int i = 0; i < 300; ++i) {
    std::string rel;
    // Zero to three folders deep. The counter in the file name keeps two files of one folder from
    // overwriting each other.
    for (unsigned depth = random() % 4; depth > 0; --depth) rel += std::string(names[random() % std::size(names)]) + "/";
    vault.write(rel + "f" + std::to_string(i) + (random() % 3 ? ".md" : ".txt"), "x");
  }
  vault.mkdir("empty/deeper");
  TempDir outside;
  outside.write("o.md", "x");
  fs::create_directory_symlink(vault.path(), vault / "a/up");              // back up the path: once
  fs::create_directory_symlink(vault / "b", vault / "a/to-b");             // across: walked again
  fs::create_directory_symlink(outside.path(), vault / "out");             // leads out: passed over
  fs::create_symlink(vault / "missing", vault / "dangling.md");            // cannot be resolved
  fs::create_symlink(outside / "o.md", vault / "outside.md");
  vault.write("a/real.md", "x");
  fs::create_symlink(vault / "a/real.md", vault / "inside.md");

  for (const fs::path& folder : {vault.path(), vault / "a"}) {
    std::vector<Seen> walked, collected;
    walk_vault_tree(vault.path(), folder, "", [&](const TreeFile& f) {
      walked.push_back({(f.folder / f.name).string(), f.rel_prefix + std::string(f.name), f.stat != nullptr, f.link});
    });
    for (const auto& f : collect_vault_tree(vault.path(), folder))
      collected.push_back({f.path().string(), f.rel, f.stat.has_value(), f.link});
    // Two empty lists would compare equal, so the reference must first be shown to hold something.
    EXPECT_GT(walked.size(), 100u);
    EXPECT_EQ(collected, walked) << folder;

    // Visited as listed, each file once, in its open folder: the mark is what its visit answered.
    std::mutex mutex;
    std::set<std::string> seen_twice;
    std::map<std::string, std::size_t> answered;
    std::vector<Seen> visited;
    const auto marked = collect_vault_tree(vault.path(), folder, [&](int folder_fd, const WalkedFile& f) -> std::size_t {
      struct stat st;
      // The name is the tail of `rel`, so the pointer into it is a terminated bare name. It
      // resolves against the open folder, and a link is looked up as itself.
      const bool beside = ::fstatat(folder_fd, f.rel.c_str() + f.name_at, &st, AT_SYMLINK_NOFOLLOW) == 0;
      std::lock_guard lock(mutex);
      // The size is read before the insert, so the first file stores 1 and also returns 1, the
      // size after it. Answers start at 1, which leaves 0 free to mean that the name was not found
      // in the open folder. The lock keeps number and insert together when visits overlap.
      if (!answered.emplace(f.rel, answered.size() + 1).second) seen_twice.insert(f.rel);
      return beside ? answered.size() : 0;
    });
    for (const auto& f : marked) {
      visited.push_back({f.path().string(), f.rel, f.stat.has_value(), f.link});
      EXPECT_EQ(f.mark, answered[f.rel]) << f.rel;
    }
    EXPECT_EQ(visited, walked) << folder;
    EXPECT_EQ(answered.size(), walked.size()) << folder;
    // The message is evaluated only when the check fails, so begin() is not dereferenced on an
    // empty set.
    EXPECT_TRUE(seen_twice.empty()) << *seen_twice.begin();
  }
  EXPECT_TRUE(collect_vault_tree(vault.path(), vault / "no-such-folder").empty());
}

}  // namespace
}  // namespace wexa
