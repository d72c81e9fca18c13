#pragma once
// One component file of a site as the component builder sees it: its name, paths, framework,
// props and whether it renders children.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/source/component_props.h"
#include "project/source/path_aliases.h"
#include "shell/file_read.h"

namespace wexa {

struct ComponentInfo {
  std::string name;
  std::string file_path;    // display form
  std::string import_path;  // the specifier an MDX note imports it by
  std::string framework;    // "astro" or "react"
  std::vector<ComponentProp> props;
  bool accepts_children = false;
  std::uint64_t modified_ms = 0;
  bool operator==(const ComponentInfo&) const = default;
};

/// Largest component file read, in bytes.
inline constexpr std::uintmax_t kComponentFileCap = 262144;

/// The record in its JSON form: name, filePath, importPath, framework, props, acceptsChildren,
/// modifiedMs in that order; a prop without a default has no `default` key.
nlohmann::ordered_json component_json(const ComponentInfo& info);

/// The component name of a file stem: pieces split at '-', '_' and ' ', each with its first
/// character upper-cased (full mapping), joined ("my-card" -> "MyCard"). Empty when no piece is left.
std::string component_name(std::string_view stem);

/// The component of a file: `.astro` files by their front script and template, any other
/// extension as React. Nothing when the file has no extension, is not a regular file, cannot
/// be read, is not UTF-8, is longer than kComponentFileCap, or gives no name. The file's bytes
/// come from `read` (the path and the cap), which answers nothing for a file it refuses.
using ComponentFileReader = std::function<std::optional<std::string>(const std::filesystem::path&, std::size_t)>;
std::optional<ComponentInfo> parse_component_file(const std::filesystem::path& path,
                                                  const std::filesystem::path& project_root,
                                                  const std::vector<PathAlias>& aliases,
                                                  std::uint64_t modified_ms,
                                                  const ComponentFileReader& read = read_regular_file);

/// How many files parse_component_file has tried to read in this process; tests read it to see
/// that a cached scan opens none.
std::uint64_t component_files_opened();

}  // namespace wexa
