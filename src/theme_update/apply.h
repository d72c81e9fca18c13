#pragma once
// Writing a prepared theme update into the site: the user's pending work on every touched file
// is committed first ("Before theme update"), so that commit can always bring the files back;
// a failed write or removal puts everything back from it at once.
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"
#include "theme_update/detect.h"

namespace wexa {

/// What finishing needs from a successful apply; one per process, kept in memory only.
struct UnfinishedThemeUpdate {
  DetectedTheme theme;
  std::string to;
  std::string release;
  std::vector<std::string> kept_paths;
  std::set<std::string> changed_before;  // the user's own uncommitted work when the files were written
};

void store_unfinished_theme_update(UnfinishedThemeUpdate update);
std::optional<UnfinishedThemeUpdate> take_unfinished_theme_update();

/// The files (not folders) the commit holds below the site folder, relative to it; git's text
/// when git fails.
std::expected<std::set<std::string>, std::string> tracked_paths(const std::filesystem::path& root,
                                                              const std::string& commit);

/// Puts the touched files back as `before` holds them (written beneath the site, their index
/// entries reset), deletes the added ones and takes added files that were staged but never
/// committed out of the index.
std::expected<void, std::string> restore_paths(const std::filesystem::path& root, const std::string& before,
                                               const std::vector<std::string>& touched,
                                               const std::vector<std::string>& added);

/// The theme_apply command: {before, touched, added, theme, to}.
Result theme_apply(std::string_view root);

}  // namespace wexa
