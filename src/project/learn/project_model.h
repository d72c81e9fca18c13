#pragma once
// The learn_project command: the site's collections, entry routes, configuration texts, theme
// family and i18n defaults, from its source text alone.
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// ProjectModel: collections, routes, contentConfig, contentConfigSource, astroConfigSource,
/// astroConfigPath, hasMdx, themeFamily, defaultLocale, entryRoutePrefixes, astroPageCount,
/// prefixDefaultLocale, in that order. Fails only when `vault` or `project_root` does not pass
/// the gate; every other problem leaves its part empty or null.
Result learn_project(std::string_view vault, std::string_view project_root);

}  // namespace wexa
