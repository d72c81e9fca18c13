#pragma once
// What would be published: the branch, its distance from the upstream, and every changed path,
// each marked when it lies outside the site's content.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct GitChange {
  std::string path;  // repository-relative; an untracked folder ends with "/"
  std::string status;  // "added", "modified", "renamed", "deleted" or "untracked"
  std::optional<std::string> orig_path;  // only on renames and copies
  bool outside = false;
  // A submodule whose own files changed while the commit it is at did not: nothing of it can be
  // committed here, only in the submodule itself.
  bool inside_submodule = false;
};

struct GitStatus {
  std::string branch;
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  std::vector<GitChange> changes;
  std::optional<std::string> operation;  // "a merge", "a rebase"… while git is in the middle of one
};

/// Repository-relative folder prefixes (each ending in "/", or empty) that count as content;
/// none means no filter at all.
using ContentPrefixes = std::optional<std::vector<std::string>>;

/// Parses `git status --porcelain=v2 --branch -z`. A "2 " record takes the next record as the
/// path before the rename.
GitStatus parse_porcelain_status(std::string_view text, const ContentPrefixes& prefixes);

/// True when `path` is not part of the content: `.obsidian` paths always, folders and non-media
/// files outside every prefix. Letter case is ignored.
bool is_outside_content(const ContentPrefixes& prefixes, std::string_view path);

/// The status word of a porcelain XY field: the index letter decides before the work tree's.
std::string change_status_word(std::string_view xy);

/// The git_status command: `root` confined to the open project, `content` optional (a content
/// folder that cannot be used just turns the filter off). Untracked files are listed one by one.
/// Fails with "not a git repository", "git status failed: <git's text>" or the runner's sentence.
std::expected<GitStatus, std::string> git_status(std::string_view root, const std::optional<std::string>& content);

/// Keys in the order branch, ahead, behind, changes, [operation]; each change path, status, [origPath],
/// outside, [insideSubmodule] (true when present).
ordered_json git_status_json(const GitStatus& status);

}  // namespace wexa
