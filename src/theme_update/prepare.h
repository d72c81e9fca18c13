#pragma once
// The first half of a theme update: work out, writing nothing into the site, what updating to
// the newest release would do, answer that summary, and keep what applying needs in memory.
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context/endpoints.h"
#include "shell/result.h"
#include "theme_update/detect.h"
#include "theme_update/merge_plan.h"

namespace wexa {

struct PendingThemeUpdate {
  std::filesystem::path root;  // canonical
  DetectedTheme theme;
  std::string to;
  MergePlan plan;
  std::string release;  // the archive as downloaded, for the release cache at the end
  std::vector<std::string> kept_paths;
};

/// The one prepared update of the process (all sites together): stored last by a prepare that
/// succeeded, taken out by the next apply.
void store_pending_theme_update(PendingThemeUpdate update);
std::optional<PendingThemeUpdate> take_pending_theme_update();

/// The candidates that the site's git ignores; empty when git cannot run.
std::set<std::string> git_ignored_paths(const std::filesystem::path& root, const std::vector<std::string>& candidates);

/// The site's files for the candidate paths: each readable regular file inside the site once.
ReleaseFiles read_site_files(const std::filesystem::path& root, const std::vector<std::string>& candidates);

/// The kept-path pattern of the content folder: its part below the canonical root, or nothing
/// when it is missing, outside or the root itself.
std::optional<std::string> content_pattern(const std::filesystem::path& root, const std::string& content);

/// The UpdatePlan keys, in their order, for a plan.
ordered_json update_plan_json(const DetectedTheme& theme, std::string_view to, const MergePlan& plan,
                              const std::vector<std::string>& uncommitted);

/// The theme_prepare command.
Result theme_prepare(std::string_view root, const std::optional<std::string>& choice,
                     const std::optional<std::string>& content, const std::optional<std::filesystem::path>& data_dir,
                     const ThemeEndpoints& endpoints = theme_endpoints());

}  // namespace wexa
