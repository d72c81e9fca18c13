#pragma once
// Building waiting pulls on GitRepos: commits on either clone, and the repository's state
// ("as before") to compare across an operation.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tests/support/git_repos.h"

namespace wexa::testing {

using FileMap = std::map<std::string, std::string>;

/// Writes each file (path relative to `clone`, bytes as given), commits them all and, when
/// `push`, pushes; a path mapped to "\x7f-gone" is deleted instead.
void commit_files(const GitRepos& repos, const std::filesystem::path& clone, const FileMap& files, bool push);

/// Writes each file without committing.
void write_files(const GitRepos& repos, const std::filesystem::path& clone, const FileMap& files);

/// HEAD, the stash list and every work-tree file's object id, one per line.
std::string repo_snapshot(const GitRepos& repos, const std::filesystem::path& clone);

/// The text of `git rev-parse <rev>` without the line feed; "" when it fails.
std::string rev(const GitRepos& repos, const std::filesystem::path& clone, std::string_view rev);

inline constexpr std::string_view kGone = "\x7f-gone";

}  // namespace wexa::testing
