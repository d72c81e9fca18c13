#pragma once
// Images fetched from the web into the open project.
#include <chrono>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// Fetches one raster image from `url` and stores it in `rel_dir` of `vault` under a free name
/// from `name_hint`; answers the new file's absolute path. SVG, web pages, files above 20 MB and
/// unknown types are refused before anything is written.
Result download_image(std::string_view vault, std::string_view rel_dir, std::string_view name_hint,
                      std::string_view url, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace wexa
