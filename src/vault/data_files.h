#pragma once
// Files of the vault that are not notes, addressed by a vault-relative path: data files read
// and written as text, and images the UI holds in memory stored under a free name.
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The text of a json, yaml, yml, toml, base, txt or md file at `rel_path` ('/' or '\'
/// separators). "invalid path" when the text holds "..", "file type not allowed", "file not
/// found: <rel_path> (<system text>)", "path escapes vault", or the gate's sentences.
Result read_data_file(std::string_view vault, std::string_view rel_path);

/// Writes `content` to a json, yaml or yml file at `rel_path`, making it and its folders when
/// missing; a link on the way is followed and must stay inside the vault. Answers null.
Result write_data_file(std::string_view vault, std::string_view rel_path, std::string_view content);

/// Stores `bytes` as a new image in the folder `rel_dir` (made when missing) under the first
/// free name from `name` (see write_unique_file); answers the display path of the file.
Result write_binary_file(std::string_view vault, std::string_view rel_dir, std::string_view name,
                         std::string_view bytes);

}  // namespace wexa
