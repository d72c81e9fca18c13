#pragma once
// The site's own stylesheets below its `src` folder, for the UI's reading of how the site
// renders Markdown.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// At most 40 stylesheet paths (.css, .scss, .less, .pcss, .postcss, any ASCII case) in display
/// form, walking `src` of the project root and folders up to six levels below it, entries in
/// byte order of their names. Links are never followed or listed; skipped and dot-named folders
/// and the vault's own folder are not entered; a `src` whose real path leaves the project lists
/// none. Fails only with the open-project gate's sentence (the vault first).
std::expected<std::vector<std::string>, std::string> list_stylesheets(std::string_view vault,
                                                                      std::string_view project_root);

}  // namespace wexa
