#pragma once
// Which theme a site was built on: the built-in table of known themes and the reading of the
// site's package.json, scripts/update.mjs (as text, never run) and VERSION.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace wexa {

struct ThemeSource {
  enum class Kind { GitHub, ReleaseServer };
  Kind kind = Kind::GitHub;
  std::string repo;     // GitHub: owner/name
  std::string host;     // release server: host name, no scheme or path
  std::string product;  // release server
  /// Set for the built-in table's rows only: their release server may be re-pointed by
  /// WEXA_THEME_RELEASES_URL, a host the site names itself never is.
  bool built_in = false;

  bool is_github() const { return kind == Kind::GitHub; }
};

struct KnownTheme {
  std::string id;
  std::string name;
  std::vector<std::string> kept_paths;
  ThemeSource source;
};

struct DetectedTheme {
  std::string id;
  std::string name;
  ThemeSource source;
  std::string version;   // never empty
  std::string found_by;  // "choice", "manifest", "update script" or "package name"
  std::vector<std::string> kept_paths;  // completed by kept_paths(); not part of the JSON form
};

struct UpdateScriptInfo {
  std::optional<std::string> releases_host;
  std::optional<std::string> product;
  std::optional<std::string> repo;
  std::vector<std::string> user_paths;
  bool mentions_version = false;
};

/// The three built-in themes, in the order they are searched.
std::span<const KnownTheme> known_themes();

/// The site's theme, or nothing. `root` is already resolved and confined; a choice of exactly
/// "off" turns detection off without reading anything.
std::optional<DetectedTheme> detect_theme(const std::filesystem::path& root, const std::optional<std::string>& choice);

/// The version the site holds: VERSION (1-39 bytes, no white space) and package.json's
/// `version`, the file first when `prefer_file`; "0.0.0" when neither counts.
std::string read_site_version(const std::filesystem::path& root, const nlohmann::json& package, bool prefer_file);

std::optional<std::string> read_script_constant(std::string_view script, std::string_view name);
std::vector<std::string> read_script_list(std::string_view script, std::string_view name);
UpdateScriptInfo read_update_script(std::string_view script);

/// The user's paths followed by the five every site keeps ("src/content" first when empty).
std::vector<std::string> kept_paths(std::vector<std::string> list);

/// "my-cool_theme" -> "My cool theme"; a scoped name gives its last part.
std::string theme_display_name(std::string_view package_name);

/// {id, name, source, version, foundBy}, in that order.
nlohmann::ordered_json detected_theme_json(const DetectedTheme& theme);

}  // namespace wexa
