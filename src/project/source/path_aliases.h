#pragma once
// The import shortcuts a site declares in its tsconfig.json, read as text (never compiled), and
// the reverse mapping of a component file to the specifier an MDX note imports it by.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

struct PathAlias {
  /// A prefix ending in '/', a whole specifier, or "*" for the baseUrl entry.
  std::string alias;
  /// Project-relative with '/' separators; a prefix alias's ends in '/'; the base entry's may be empty.
  std::string target;
  bool operator==(const PathAlias&) const = default;
};

/// The aliases of `<root>/tsconfig.json`: the baseUrl entry first, then the `paths` members in
/// byte order of their keys, then sorted stably by target length, longest first. A text that is
/// not JSON is tried once more without its whole-line `//` comments; nothing else is forgiven
/// (a trailing comma gives no aliases at all). Never fails: a problem gives fewer entries.
std::vector<PathAlias> read_tsconfig_aliases(const std::filesystem::path& root);

/// The same reading over the text of a tsconfig.json.
std::vector<PathAlias> parse_tsconfig_aliases(std::string_view text);

/// The specifier for a project-relative file path: the first alias (base entry skipped) whose
/// target is a prefix of it, then the path itself; a trailing ".tsx" or ".jsx" (lower case
/// only) is dropped.
std::string component_import_path(std::string_view rel_path, const std::vector<PathAlias>& aliases);

}  // namespace wexa
