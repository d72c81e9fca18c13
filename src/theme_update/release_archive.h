#pragma once
// Fetching a theme release archive and reading it into site files, with the limits that keep a
// hostile archive from filling memory: entry count, declared sizes, and each entry read to at
// most its declared size + 1.
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/endpoints.h"
#include "theme_update/detect.h"

namespace wexa {

struct ReleaseDownload {
  std::string bytes;    // the archive as received
  std::string version;  // GitHub: the version asked for; release server: x-version (may be empty)
};

/// Site-relative path ("/" separators, plain-name components) to file bytes, in byte order.
using ReleaseFiles = std::map<std::string, std::string>;

inline constexpr std::size_t kMaxReleaseEntries = 50000;
inline constexpr std::uint64_t kMaxReleaseBytes = 419430400;  // 400 MiB

/// The release archive of `version`; a GitHub release needs one, a release server picks its
/// newest without. Every failure is one sentence for the user.
std::expected<ReleaseDownload, std::string> download_release(const DetectedTheme& theme,
                                                             const std::optional<std::string>& version,
                                                             const ThemeEndpoints& endpoints = theme_endpoints());

/// The archive's files without its one top folder, skipped paths, kept paths, folders, links,
/// devices and unsafe names.
std::expected<ReleaseFiles, std::string> read_release_zip(std::string_view bytes,
                                                          std::span<const std::string> kept_patterns);

/// Paths a theme update never reads or writes (node_modules, .git, dist at the top; .wexa and
/// .obsidian anywhere).
bool is_skipped_path(std::string_view path);

/// Whether a kept pattern ("src/content", "src/content/**", ".env*", "public/favicon*") covers
/// the path; ASCII letters compare without case.
bool matches_kept_path(std::string_view path, std::span<const std::string> patterns);

}  // namespace wexa
