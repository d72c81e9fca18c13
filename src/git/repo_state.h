#pragma once
// The waiting-pull record (wexa-pull.json in the git folder) and the small read-only probes
// of a repository that publishing and pulling share. Only the record's write can fail; every
// probe degrades to nothing, an empty list or false when git cannot answer.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// Where a guided pull started: the head before it, the stash of the user's work, the upstream.
struct Marker {
  std::string orig;
  std::optional<std::string> stash;
  std::string upstream;
  bool operator==(const Marker&) const = default;
};

/// The record's bytes: an indented object orig, stash, upstream; no line feed at the end.
std::string format_pull_marker(const Marker& marker);

/// The record in `text`, or nothing: an object (any member order, other members ignored, a
/// member named twice refused) or a 3-element array. `orig` reaches `git reset --hard`, so it
/// and `stash` must be 40 or 64 hex digits, and `upstream` may not start with "-".
std::optional<Marker> parse_pull_marker(std::string_view text);

/// `git rev-parse --git-path wexa-pull.json` joined onto `root`; nothing when git cannot say.
std::optional<std::filesystem::path> pull_marker_path(const std::filesystem::path& root);

std::optional<Marker> read_pull_marker(const std::filesystem::path& root);

/// Written whole (atomic write), so a reader without the lock never meets half a record.
/// Fails with "Git could not say where its folder is." or the system's text.
std::expected<void, std::string> write_pull_marker(const std::filesystem::path& root, const Marker& marker);

/// Removes the record when there is one; never fails.
void remove_pull_marker(const std::filesystem::path& root);

/// A readable record, or unmerged paths in the index.
bool pull_waiting(const std::filesystem::path& root);

/// The index's unmerged paths, in git's order.
std::vector<std::string> unmerged_paths(const std::filesystem::path& root);

/// Paths whose content differs between revisions `a` and `b`; a renamed file gives both its
/// old and its new path.
std::vector<std::string> changed_between(const std::filesystem::path& root, std::string_view a, std::string_view b);

/// A file that git's rename detection finds moved between two revisions.
struct RenamedPath {
  std::string from;
  std::string to;
  bool operator==(const RenamedPath&) const = default;
};

/// The files renamed between revisions `a` and `b`, by git's own rename detection, in git's order.
std::vector<RenamedPath> renamed_between(const std::filesystem::path& root, std::string_view a, std::string_view b);

/// "a rebase", "a merge", "a cherry-pick" or "a revert" while git is in the middle of one.
std::optional<std::string> detect_git_operation(const std::filesystem::path& root);

bool merge_in_progress(const std::filesystem::path& root);

/// True when the commits HEAD has and `upstream` lacks include a merge commit.
bool has_unpushed_merges(const std::filesystem::path& root, std::string_view upstream);

/// The repository's remote names, in git's order.
std::vector<std::string> remote_names(const std::filesystem::path& root);

/// The remote to use when the branch names none: "origin" when there is one, else the first.
std::string preferred_remote(const std::vector<std::string>& remotes);

/// "Some files", "a", "a and b", or "a, b and N more".
std::string describe_files(const std::vector<std::string>& paths);

}  // namespace wexa
