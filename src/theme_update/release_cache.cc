/*
 * Finds the files of the release a site now holds, from an archive kept on disk or by download,
 * and stores archives for later use. load_base_release and write_release_cache both build the file
 * name through release_cache_path, so an archive is found again only under the same id and version
 * text. Loading stores nothing; the caller does that with write_release_cache.
 */
#include "theme_update/release_cache.h"

#include <system_error>

#include "shell/file_read.h"
#include "shell/atomic_write.h"

namespace wexa {

bool is_safe_release_name(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

std::optional<std::filesystem::path> release_cache_path(const std::optional<std::filesystem::path>& data_dir,
                                                        const DetectedTheme& theme, std::string_view version) {
  // Both names are checked before they are joined, so a version such as "a/b" cannot add a folder
  // level.
  if (!is_safe_release_name(theme.id) || !is_safe_release_name(version) || !data_dir) return std::nullopt;
  return *data_dir / "theme-releases" / (theme.id + "-" + std::string(version) + ".zip");
}

std::optional<ReleaseFiles> load_base_release(const std::optional<std::filesystem::path>& data_dir,
                                              const DetectedTheme& theme, std::span<const std::string> kept_patterns,
                                              const ThemeEndpoints& endpoints) {
  std::optional<std::string> bytes;
  if (!theme.source.is_github()) {
    if (auto path = release_cache_path(data_dir, theme, theme.version))
      bytes = read_regular_file(*path, kMaxReleaseBytes);
  }
  if (!bytes) {
    auto download = download_release(theme, theme.version, endpoints);
    if (!download) return std::nullopt;
    bytes = std::move(download->bytes);
  }
  // A cached archive that cannot be read ends in nothing here; no download is tried in its place.
  auto files = read_release_zip(*bytes, kept_patterns);
  if (!files) return std::nullopt;
  return std::move(*files);
}

void write_release_cache(const std::optional<std::filesystem::path>& data_dir, const DetectedTheme& theme,
                         std::string_view version, std::string_view archive) {
  if (theme.source.is_github()) return;
  auto path = release_cache_path(data_dir, theme, version);
  if (!path) return;
  // The error code keeps a failed folder from throwing; the write after it then fails and is
  // ignored too.
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  (void)write_file_atomic(*path, archive);
}

}  // namespace wexa
