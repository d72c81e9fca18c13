#pragma once
// Release archives kept in the app data folder ("theme-releases/<id>-<version>.zip"), so that
// the next update of a release-server theme finds the release the site came from on disk.
// GitHub themes never use it: their releases are fetched again by tag.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/endpoints.h"
#include "theme_update/detect.h"
#include "theme_update/release_archive.h"

namespace wexa {

/// Not empty, and only ASCII letters, digits, ".", "_" and "-".
bool is_safe_release_name(std::string_view text);

/// data_dir/theme-releases/<id>-<version>.zip, or nothing for an unsafe id or version or no
/// data folder. Creates nothing.
std::optional<std::filesystem::path> release_cache_path(const std::optional<std::filesystem::path>& data_dir,
                                                        const DetectedTheme& theme, std::string_view version);

/// The files of the release the site holds now (the theme's `version`), or nothing: from the
/// cache or a download for a release-server theme, by download for a GitHub one. Never fails
/// with a sentence; a base downloaded here is not cached.
std::optional<ReleaseFiles> load_base_release(const std::optional<std::filesystem::path>& data_dir,
                                              const DetectedTheme& theme, std::span<const std::string> kept_patterns,
                                              const ThemeEndpoints& endpoints = theme_endpoints());

/// Keeps a finished update's archive for the next one: release-server themes only, written
/// atomically with its folder made; every failure is ignored.
void write_release_cache(const std::optional<std::filesystem::path>& data_dir, const DetectedTheme& theme,
                         std::string_view version, std::string_view archive);

}  // namespace wexa
