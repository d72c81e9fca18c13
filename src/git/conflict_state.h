#pragma once
// What a waiting pull looks like to the conflict editor: its kind, and each conflicted file's
// two sides and working text. Reading only: no lock is taken, and git's failures become nulls.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "git/repo_state.h"
#include "shell/result.h"

namespace wexa {

struct ConflictFile {
  std::string path;  // repository-relative, as git lists it
  std::optional<std::string> mine;
  std::optional<std::string> theirs;
  std::optional<std::string> working;
  bool text = true;
  std::uint64_t regions = 1;
  // The index holds that side's version: a null side is a deletion only when this is false.
  bool has_mine = false;
  bool has_theirs = false;
};

/// The answer of the four conflict commands. `kind` "none", "merge" or "stash".
struct ConflictState {
  std::string kind = "none";
  std::vector<ConflictFile> files;
  std::string message;
  std::vector<std::string> changed;
  /// What the command moved in the work tree, so the open tabs can follow.
  std::vector<RenamedPath> renamed;
  std::string log;
  /// Once the pull is done: the notes it changed whose front matter no longer reads.
  std::vector<std::string> unreadable;
};

/// The index stages holding each side: "merge" takes mine from 2 (the checked-out branch) and
/// theirs from 3; "stash" puts the saved work back onto the pulled state, so mine is 3.
struct SideStages {
  int mine;
  int theirs;
};
SideStages side_stages(std::string_view kind);

/// Lines of `working` starting "<<<<<<< " (a CR before the LF ignored); at least 1.
std::uint64_t count_conflict_regions(std::string_view working);

/// `git show :<stage>:<path>` in `folder`: the bytes unchanged, or nothing when git fails.
std::optional<std::string> show_index_stage(const std::filesystem::path& folder, int stage, std::string_view path);

/// The top of the work tree holding `root`: git's "../" steps joined on, so the folder stays
/// the same bytes; nothing outside a work tree.
std::optional<std::filesystem::path> work_tree_top(const std::filesystem::path& root);

/// The folder conflicted files are read and written under: the work tree's `top`, or `root`
/// itself when the top lies outside the open project (a site in a subfolder of a larger
/// repository), so nothing outside the project is touched.
std::filesystem::path conflict_files_base(const std::filesystem::path& root, const std::filesystem::path& top);

/// Each unmerged path with the stages the index holds for it, from one `git ls-files -u -z`
/// at the top; nothing when git cannot answer.
std::optional<std::map<std::string, std::set<int>>> unmerged_stages(const std::filesystem::path& top);

/// The waiting pull of the repository holding `root`, or the empty state when none waits.
ConflictState load_conflict_state(const std::filesystem::path& root);

/// The git_conflicts command: the empty state outside a repository. Fails only with
/// resolve_project_path's sentences.
std::expected<ConflictState, std::string> git_conflicts(std::string_view root);

/// Keys kind, files, message, changed, log; each file path, mine, theirs, working, text,
/// regions, hasMine, hasTheirs.
ordered_json conflict_state_json(const ConflictState& state);

/// Renamed files as an array of {from, to}.
ordered_json renamed_json(const std::vector<RenamedPath>& renamed);

}  // namespace wexa
