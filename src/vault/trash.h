#pragma once
// trash_path: a file or folder of the vault to the desktop trash. The usual failures are
// answers (an outcome the UI words), not errors.
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// TrashResult {"outcome": "trashed" | "missing" | "locked" | "denied" | "failed", "detail"}.
/// A path that does not exist is "missing" before any other check, even outside the vault;
/// "cannot delete the vault root", and the gate's sentences, are errors.
Result trash_path(std::string_view vault, std::string_view path);

}  // namespace wexa
