#pragma once
// Putting the user's own dependencies back into the new release's package.json. Only the
// section objects that receive entries are rewritten (spliced into the text), so the rest of
// the file keeps the release's formatting and key order.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace wexa {

struct PackageMerge {
  std::string text;                    // LF text, like the inputs
  std::vector<std::string> deps_kept;  // dependencies, then devDependencies; names in byte order
};

/// The member names of the four dependency sections of a parsed package.json.
std::set<std::string> dependency_names(const nlohmann::json& package);

/// The new release's text with every string dependency of the site that neither release knows
/// put back into dependencies or devDependencies. Invalid JSON on the site's or the new side
/// gives the new text unchanged. Never fails.
PackageMerge merge_package_json(std::string_view site, const std::optional<std::string_view>& base,
                                std::string_view fresh);

}  // namespace wexa
