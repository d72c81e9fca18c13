#pragma once
// The JSON schemas Astro's sync step writes for each content collection, read as text with a
// flag telling whether the content configuration changed after the schema was written.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

struct CollectionSchema {
  std::string name;  // the file name without ".schema.json"
  std::string json;  // the whole file
  bool stale = false;
};

/// The schemas of `.astro/collections` in the project root, sorted by lower-cased name.
/// A file is left out when its name does not end in ".schema.json" (case-sensitive) after a
/// name of its own, begins with '.', is over 2 MiB, is not UTF-8, or its real path leaves the
/// project. No folder, or one whose real path lies outside the project, gives none. Fails only
/// with the open-project gate's sentence.
std::expected<std::vector<CollectionSchema>, std::string> read_astro_schemas(std::string_view project_root);

/// [{name, json, stale}].
ordered_json collection_schemas_json(const std::vector<CollectionSchema>& schemas);

}  // namespace wexa
