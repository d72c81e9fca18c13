#pragma once
// The one walk over a vault's files for the scans that read notes and rewrite them: directory
// order, dot-named entries and the skipped folder names passed over (exact names: a folder
// called Dist is the user's own), links followed only where they lead inside the vault, with
// cycles of folder links cut by the walk guard.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// How a walk of `vault` takes the entry at `entry`: passed over (gone, or a link whose real path
/// is outside `vault` or cannot be resolved), a folder to enter, or another entry; links that
/// stay inside are taken as what they lead to.
enum class WalkedKind { passed_over, folder, other };
WalkedKind walked_kind(const std::filesystem::path& entry, const std::filesystem::path& vault);

/// A file met by the walk. `folder_fd` is open while the visit runs, for a stat or an open
/// beside it.
struct TreeFile {
  int folder_fd;
  std::string_view name;
  const std::filesystem::path& folder;
  const std::string& rel_prefix;  // the parts below the walk's root, each followed by '/'
  /// What the walk learnt of the entry, a link followed; null when its stat failed.
  const struct stat* stat = nullptr;
  bool link = false;  // the entry itself is a link (so `stat` is its target's)
};

/// Visits every file below `folder`, which lies in `vault`; `rel_prefix` goes before the names of
/// its own entries. A link (to a file or a folder) whose real path is not inside `vault`, or
/// cannot be resolved, is passed over. Nothing when `folder` or `vault` cannot be opened.
/// `past_bound`, when given, is told each folder the walk does not enter for lying more than
/// kMaxFolderDepth below `folder`, so a caller can say what it could not reach.
void walk_vault_tree(const std::filesystem::path& vault, const std::filesystem::path& folder,
                     const std::string& rel_prefix, const std::function<void(const TreeFile&)>& visit,
                     const std::function<void(const std::filesystem::path&)>& past_bound = {});

/// A file met by collect_vault_tree.
struct WalkedFile {
  // The walk's folder joined with the folders walked, shared by the files of one folder: a
  // path of its own for each file would cost the walk more than listing it.
  std::shared_ptr<const std::filesystem::path> folder;
  std::string rel;             // the names below the walk's folder, '/' between, as the bytes read
  std::size_t name_at = 0;     // where the file's own name starts in `rel`
  std::optional<struct stat> stat;  // as TreeFile's: a link followed; none when it failed
  bool link = false;
  std::size_t mark = 0;  // what collect_vault_tree's visit answered for it
  std::string_view name() const { return std::string_view(rel).substr(name_at); }
  /// The walk's folder joined with the names walked.
  std::filesystem::path path() const { return *folder / name(); }
};

/// A visit of a file met by collect_vault_tree, given its open folder: the answer is kept as the file's mark.
using FileVisit = std::function<std::size_t(int folder_fd, const WalkedFile& file)>;

/// Every file walk_vault_tree(vault, folder, "", ...) would visit, in the same order, with the
/// same rules; the folders are listed on several threads at once. Each folder is opened by its
/// path below `folder`. With `each`, every file is visited on the walk's threads as soon as its
/// folder is listed, in runs of a few hundred KiB, while the folder is kept open for them; a
/// visit may run on any thread, in any order, and its answer is the file's mark. Without it,
/// each folder is closed once listed. Either way a wide vault never holds many descriptors.
std::vector<WalkedFile> collect_vault_tree(const std::filesystem::path& vault, const std::filesystem::path& folder,
                                           const FileVisit& each = {});

}  // namespace wexa
