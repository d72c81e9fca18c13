#pragma once
// The user's own stylesheets for the editor and preview: the `.css` files of the vault's
// `.wexa/snippets` folder, each switched on or off by the settings.
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct CssSnippet {
  std::string name;  // the file name without ".css"
  std::string path;  // display form
  std::string css;
  bool enabled = false;
};

/// The snippets, sorted by lower-cased name (stable). A file counts when its extension is
/// exactly `css` (".css" alone has none), it is a regular file of at most 2 MiB whose real
/// path lies in the vault, and it is UTF-8 text. `enabled` is the override of its name, else
/// false. No folder, or one whose real path leaves the vault, gives none.
std::expected<std::vector<CssSnippet>, std::string> list_css_snippets(std::string_view vault,
                                                                     const std::map<std::string, bool>& overrides);

/// [{name, path, css, enabled}].
ordered_json css_snippets_json(const std::vector<CssSnippet>& snippets);

/// Makes `.wexa/snippets` in the vault (and `.wexa`) when missing and answers its display path;
/// "path escapes vault" when the folder would land outside it, the system text when it cannot be made.
std::expected<std::string, std::string> snippets_dir(std::string_view vault);

}  // namespace wexa
