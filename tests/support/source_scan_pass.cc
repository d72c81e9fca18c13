/*
 * Finds script files under a folder and drives the project's source scanners over their text. One
 * pass adds what it finds to a caller-owned tally, which accumulates over files; the other
 * discards its results and just exercises the scanners.
 */
#include "tests/support/source_scan_pass.h"

#include <algorithm>

#include "project/source/component_file.h"
#include "project/source/object_literal.h"
#include "project/source/script_scan.h"
#include "project/source/text_scan.h"

namespace wexa::testing {

std::vector<std::filesystem::path> script_files_below(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext == ".astro" || ext == ".ts" || ext == ".mts" || ext == ".mjs" || ext == ".js") files.push_back(e.path());
  }
  // Directory iteration has no specified order, so sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

void scan_source_file(const std::filesystem::path& path, const std::string& text,
                      const std::filesystem::path& root, ScanTally& tally) {
  ++tally.files;
  tally.bytes += text.size();
  auto script = astro_script(path.string(), text);
  auto imports = parse_imports(script);
  tally.imports += imports.size();
  tally.calls += called_identifiers(script).size();
  // Each name counts once at most, so a file adds between 0 and 3 declarations.
  for (const char* name : {"default", "getStaticPaths", "prerender"})
    if (find_declaration(script, name)) ++tally.declarations;
  if (parse_component_file(path, root, {}, 0)) ++tally.components;
}

void scan_constants(const std::string& script, const std::string& page_text) {
  for (const auto& b : parse_imports(script)) (void)const_initializer(script, b.local);
  (void)renders_entry_content(script, page_text);
  for (std::size_t at = script.find('{'); at != std::string::npos; at = script.find('{', at + 1)) {
    auto end = find_closing_bracket(script, at);
    if (!end) break;
    // The arithmetic takes *end as one past the closing brace: for "{a,b}" at 0, *end is 5 and the
    // inner text has length 3.
    auto inner = std::string_view(script).substr(at + 1, *end - at - 2);
    for (auto piece : split_top_level_commas(inner)) {
      (void)string_literal_value(piece);
      (void)top_level_colon(piece);
    }
    (void)find_property(inner, "title");
    // Resuming from the closing brace skips nested blocks.
    at = *end - 1;
  }
}

}  // namespace wexa::testing
