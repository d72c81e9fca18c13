#pragma once
// Which site files a theme update touches and which of them hold work not yet committed:
// paths relative to the site folder ("/" separators), compared and sorted by bytes.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git/runner.h"
#include "git/status.h"
#include "theme_update/merge_plan.h"

namespace wexa {

/// Site-relative path -> tracked (false only for an untracked file).
using ChangeMap = std::map<std::string, bool>;

inline constexpr const char* kNeedsGit =
    "Theme updates need the site in git, so an update can always be undone. Publish from Wexa once first.";

/// Git's stdout without trailing CR/LF; else the runner's sentence, the needs-git sentence
/// for "not a git repository", or git's own text.
std::expected<std::string, std::string> git_stdout_checked(const std::filesystem::path& root, const GitArgs& args);

/// The HEAD check: the commit id, or the needs-git sentence for any failure.
std::expected<std::string, std::string> require_git_site(const std::filesystem::path& root);

/// The change's path below `prefix` (bytes, no case folding) and whether git tracks it.
std::optional<std::pair<std::string, bool>> strip_site_prefix(std::string_view prefix, const GitChange& change);

/// Every changed or untracked path of the site against HEAD (untracked folders listed file by file).
std::expected<ChangeMap, std::string> changed_since(const std::filesystem::path& root);

/// Every path the plan writes or deletes, sorted, without repeats.
std::vector<std::string> touched_paths(const MergePlan& plan);

/// The members of `paths` (in their order) that changed_since reports.
std::expected<std::vector<std::string>, std::string> uncommitted_paths(const std::filesystem::path& root,
                                                                     const std::vector<std::string>& paths);

/// The paths of the plan's entries of one kind, in entry order.
std::vector<std::string> paths_of_kind(const MergePlan& plan, PlanEntryKind kind);

/// The site's place in its repository (git's --show-prefix: "" or ending in "/") put before
/// each path, for commands that run at the work tree's top.
std::expected<std::vector<std::string>, std::string> repository_paths(const std::filesystem::path& root,
                                                                    const std::vector<std::string>& paths);

}  // namespace wexa
