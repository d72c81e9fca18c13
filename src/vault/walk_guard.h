#pragma once
// Cycle and depth guard for walks of the vault: the (st_dev, st_ino) of each folder on the
// current path from the walk's root. A folder already on the path is a link leading back up;
// walking it again would never end. A folder past kMaxFolderDepth is not entered either: a
// cloned repository can hold a chain of folders thousands deep in a few KB, and a walk that
// followed it would spend memory and stack with the square of its depth.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace wexa {

/// How many folders deep below its root a walk goes; real sites nest a few dozen at most.
inline constexpr std::size_t kMaxFolderDepth = 256;

struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FolderId&) const = default;
};

inline FolderId folder_id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

/// The id of the folder at `path` (links followed), or none when it cannot be read.
std::optional<FolderId> folder_id(const std::filesystem::path& path);
/// The id of an open folder.
std::optional<FolderId> folder_id(int fd);

class WalkGuard {
 public:
  /// Enters a folder before walking it: false, and nothing entered, when the same folder is
  /// already on the current path, or when it would lie more than kMaxFolderDepth below the
  /// folder entered first (the walk's root).
  bool enter(FolderId id);
  /// Leaves the folder entered last.
  void leave();
  std::size_t depth() const { return path_.size(); }
  /// True where a folder is not entered for lying past the bound (not for leading back up).
  bool at_bound() const { return path_.size() > kMaxFolderDepth; }

 private:
  std::vector<FolderId> path_;
};

/// Enters a folder for the life of the step: `if (WalkStep step(guard, id); step) walk...`.
class WalkStep {
 public:
  WalkStep(WalkGuard& guard, FolderId id) : guard_(guard), entered_(guard.enter(id)) {}
  ~WalkStep() {
    if (entered_) guard_.leave();
  }
  WalkStep(const WalkStep&) = delete;
  WalkStep& operator=(const WalkStep&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  WalkGuard& guard_;
  bool entered_;
};

}  // namespace wexa
