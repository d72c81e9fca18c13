#pragma once
// The site's own settings files in the vault's .wexa folder (config.json, types.json). They
// travel through git and may be edited by hand or by a newer Wexa, so they are read with one
// sentence explaining any problem, and written only when fully understood.
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// {data, problem}: the file's object or null, and one sentence for the user or null. Fails only
/// when the path is refused ("not a .wexa JSON path: <relPath>", the gate's sentences, "invalid
/// folder path", "path escapes vault").
Result read_wexa_json(std::string_view vault, std::string_view rel_path);

/// Merges the top-level `updates` (null removes a key) into the file under that file's lock
/// and writes it sorted, pretty-printed, schemaVersion 1. Answers whether the file on disk
/// changed. A file this run created is deleted again (with a .wexa folder this run made, when
/// empty) once nothing but the schema version is left. Refuses unreadable, conflicted, invalid
/// or newer files with their problem sentence.
Result write_wexa_json(std::string_view vault, std::string_view rel_path, const json& updates);

}  // namespace wexa
