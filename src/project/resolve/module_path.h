#pragma once
// From an import specifier to the file it names inside the project, by the rules the site's
// bundler follows for relative paths, tsconfig shortcuts and missing extensions.
#include <filesystem>
#include <optional>
#include <string_view>

#include "project/resolve/site_files.h"

namespace wexa {

/// The path with "." components dropped and each ".." removing the component kept before it.
std::filesystem::path normalize_path_lexically(const std::filesystem::path& path);

/// The existing file a specifier names, imported from a file in `from_folder`: relative, then
/// the longest matching alias (the later one on a tie), a root-relative "/x", then the base
/// entry "*" (never for a specifier holding ':'). A candidate that leaves the project, lexically,
/// gives nothing; otherwise the candidate, its .js→.ts swap, the extensions and the index files
/// are tried in order.
std::optional<std::filesystem::path> resolve_module_path(std::string_view specifier,
                                                         const std::filesystem::path& from_folder,
                                                         const ResolutionContext& context);

}  // namespace wexa
