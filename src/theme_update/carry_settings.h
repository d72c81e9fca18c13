#pragma once
// Carrying the user's marked values of a theme configuration file into the new release's
// version of it. Themes mark a value with a "[CONFIG:NAME]" comment (on its line or up to
// three lines above it) and a stretch of lines with "[NAME_START]" / "[NAME_END]" comment
// lines. Files are read as LF text and scanned line by line, never parsed as code: a
// half-edited file still carries what can be found.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wexa {

/// Byte range [first, second) of a text.
using TextRange = std::pair<std::size_t, std::size_t>;

/// NAME -> the range of its value (markers) or of its content lines (blocks), by name.
using ConfigMarkers = std::map<std::string, TextRange>;
using ConfigBlocks = std::map<std::string, TextRange>;

struct NotCarried {
  std::string key;     // NAME, or "[NAME]" for a block
  std::string reason;  // "gone", "kind" or "overlap"
  bool operator==(const NotCarried&) const = default;
};

struct CarryResult {
  std::string text;
  std::vector<std::string> carried;  // setting names, in the order of their place in `text`
  std::vector<NotCarried> not_carried;
  std::vector<std::string> blocks;  // block names without brackets, in place order
};

/// Every marked setting of the text with its value's range; a later marker of a name wins.
ConfigMarkers read_config_markers(std::string_view text);

/// Every closed block of the text (upper-case names only) with its content's range.
ConfigBlocks read_config_blocks(std::string_view text);

/// The name of a comment line's "[NAME<suffix>" marker, or nothing.
std::optional<std::string> block_marker_name(std::string_view line, std::string_view suffix);

/// "string", "number", "bool", "array", "object" or "other" ("Infinity" and "NaN" included).
std::string json_value_kind(std::string_view value);

/// Equal after dropping blank lines and white space around each line.
bool setting_values_equal(std::string_view a, std::string_view b);

/// The new release's text with the user's changed values and blocks put back, and what could
/// not be carried. Never fails.
CarryResult carry_settings(std::string_view site, const std::optional<std::string_view>& base, std::string_view fresh);

}  // namespace wexa
