#pragma once
// Whether a page hands its entry to a layout that shows the entry's body.
#include <filesystem>
#include <string_view>
#include <vector>

#include "project/resolve/site_files.h"
#include "project/source/script_scan.h"

namespace wexa {

/// True when a default-imported `.astro` component is used as `<Name ... {...Astro.props}>` in
/// the page and its own file renders the entry's content.
bool layout_renders_content(const std::vector<ImportBinding>& imports, std::string_view page_text,
                            const std::filesystem::path& page_folder, const ResolutionContext& context);

}  // namespace wexa
