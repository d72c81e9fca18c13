#pragma once
// Image files from the user's disk brought into the open project, and images in it replaced.
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// Copies the image at `source_abs` into `rel_dir` of `vault` under a free name from
/// `name_hint` (blank: the source's own name). Answers the new file's absolute path.
Result import_image(std::string_view vault, std::string_view rel_dir, std::string_view name_hint,
                    std::string_view source_abs);

/// Replaces the content of an image inside `vault` (unchanged bytes are not rewritten), written
/// beneath the project. Answers null; "not an image in the vault" for a folder or another kind
/// of file. The one way an image is written over: a shrunk photo goes back through it too.
Result overwrite_image(std::string_view vault, std::string_view path, std::string_view bytes);

}  // namespace wexa
