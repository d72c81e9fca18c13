#pragma once
// Whether an opened folder belongs to an Astro site, and what the UI needs first about that
// site: its root, package manager, URL policy and page-title pieces, read from its files as text.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "project/resolve/site_files.h"
#include "shell/result.h"

namespace wexa {

struct DetectOptions {
  /// A package-manager probe still running after this counts as failed.
  std::chrono::milliseconds probe_limit{std::chrono::seconds(10)};
};

/// The detect_project command: ProjectInfo (root, hasAstro, packageManager,
/// packageManagerSource, trailingSlash, base, site, buildFormat, siteTitle, titlePrefix,
/// titleSuffix, titleTemplate, in that order), or null when neither the folder nor the parents
/// find_astro_root searches hold an Astro configuration. Fails only with the gate's sentences.
Result detect_project(std::string_view vault, const DetectOptions& options = {});

/// A key's setting in configuration text: the text of a plain string literal, a setting that
/// is not one, or no setting.
struct NotALiteral {};
struct Absent {};
using KeyLookup = std::variant<std::string, NotALiteral, Absent>;

/// The first occurrence of `key:` (comments removed, nesting ignored) that holds a plain
/// literal wins; otherwise "not a literal" when any occurrence was set to something else.
KeyLookup literal_value_of_key(std::string_view text, std::string_view key);

/// The expression given to `key` as a member of an object literal (`key` alone for shorthand).
std::optional<std::string> property_expression(std::string_view text, std::string_view key);

/// The value an imported integration sets for `key` through `updateConfig`, fed from a .yaml,
/// .yml or .json file named in the options the configuration passes it: (data value, setter
/// expression).
std::optional<std::pair<nlohmann::json, std::string>> integration_key_value(std::string_view stripped,
                                                                            std::string_view key,
                                                                            const ResolutionContext& context);

/// The first non-empty literal among the keys, or "".
std::string first_literal_value(std::string_view text, std::initializer_list<std::string_view> keys);

/// "" or "/" followed by the trimmed text without slashes at either end.
std::string normalize_base_path(std::string_view text);

}  // namespace wexa
