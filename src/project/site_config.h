#pragma once
// The theme's marked site settings: values a theme marks with a `[CONFIG:<KEY>]` comment on
// their own line or on a line above, listed and rewritten in place. Only the literal's bytes
// change; quotes, commas, comments, line endings and every other line stay as they were.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// A literal a marked line may hold: its kind ("string", "number", "bool"), the value (a
/// string's content with its escapes decoded, else the text as written) and the quote style
/// ("single", "double", or "none" for numbers and booleans).
struct ConfigLiteral {
  std::string kind;
  std::string value;
  std::string quote_style;
  bool operator==(const ConfigLiteral&) const = default;
};

/// One marked value of a site configuration, with the line (0-based) its literal stands on.
struct ConfigValue {
  std::string key;
  ConfigLiteral literal;
  std::string placement;  // "inline" or "above"
  std::size_t line = 0;
};

/// true/false; an optional sign, digits and at most one '.' with a digit somewhere ("1.", ".5",
/// "-3"; not "1e3" or "0x10"); or a whole '…' or "…" string. Nothing for anything else.
std::optional<ConfigLiteral> classify_config_value(std::string_view value);

/// The literal of a `key: value,` line (line comment and trailing CRs left out); nothing when
/// the line is no such entry (a quoted key, an expression, `5 as const`).
std::optional<ConfigLiteral> parse_value_line(std::string_view line);

/// Whether the text after the line's first "//" (strings not considered) holds "[CONFIG:<key>]".
bool has_inline_marker(std::string_view line, std::string_view key);

/// The line `literal` replaces the old literal in, all other bytes kept; nothing when the line
/// holds no literal that can be replaced.
std::optional<std::string> replace_literal_in_line(std::string_view line, std::string_view literal);

/// The marked values, each key once, in the order of first appearance, with the value (and
/// line) of its last marker.
std::vector<ConfigValue> scan_config_markers(std::string_view text);

/// The text with the marked value `key` set to `value`, or the failure sentence.
std::expected<std::string, std::string> patch_config_text(std::string_view text, std::string_view key,
                                                          std::string_view value, std::string_view value_kind);

/// {siteConfig, astroConfig, contentConfig, hasConfigMarkers}: the project's configuration
/// files. `config_file_rel` (below the vault) counts only when it names a file in the project root.
Result resolve_site_configs(std::string_view vault, std::string_view project_root,
                            const std::optional<std::string>& config_file_rel);

/// The marked values as [{key, valueKind, value, quoteStyle, placement}].
Result scan_site_config(std::string_view path);

/// Rewrites one marked value; null. Patches of one file run one at a time.
Result patch_site_config(std::string_view path, std::string_view key, std::string_view value,
                         std::string_view value_kind);

}  // namespace wexa
