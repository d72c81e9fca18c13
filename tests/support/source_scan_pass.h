#pragma once
// The pass of the source scanners over real third-party files, shared by the robustness test
// and the scanning benchmark: every scanner a page or component file meets, on one file.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace wexa::testing {

/// Every .astro, .ts, .mts, .mjs and .js file below `root`, in a stable order.
std::vector<std::filesystem::path> script_files_below(const std::filesystem::path& root);

struct ScanTally {
  std::size_t files = 0;
  std::size_t bytes = 0;
  std::size_t imports = 0;
  std::size_t calls = 0;
  std::size_t declarations = 0;
  std::size_t components = 0;
};

/// Runs astro_script, parse_imports, called_identifiers, find_declaration and
/// parse_component_file on one file's text, adding to `tally`.
void scan_source_file(const std::filesystem::path& path, const std::string& text,
                      const std::filesystem::path& root, ScanTally& tally);

/// The object-literal and constant scanners over every top-level brace block of a script.
void scan_constants(const std::string& script, const std::string& page_text);

}  // namespace wexa::testing
