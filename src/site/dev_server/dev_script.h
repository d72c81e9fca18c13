#pragma once
// Which package.json script starts the dev server, and whether Astro is installed.
#include <filesystem>
#include <string>

namespace wexa {

/// `dev` when the scripts have one; else the first of start, develop, serve, then of all names
/// in byte order, whose name is plain and whose command runs `astro dev`; else `dev`.
std::string pick_dev_script(const std::filesystem::path& root);

/// node_modules/astro in the root or one of its five nearest ancestors, or a node_modules
/// folder in the root.
bool astro_installed(const std::filesystem::path& root);

}  // namespace wexa
