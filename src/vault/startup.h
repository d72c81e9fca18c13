#pragma once
// The folder the program was asked to open at start, the setup steps every host runs before
// its first command, and the two small commands the UI asks at boot and before acting on a path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace wexa {

/// WEXA_OPEN_VAULT, trimmed, when it is valid UTF-8 and not blank; else the first argument that is
/// exactly `--vault` (its value the next argument) or starts with `--vault=`, trimmed. A missing or
/// blank value after that first match answers none. The text is not made absolute or checked.
std::optional<std::string> resolve_startup_vault(const std::vector<std::string>& args);

/// Setup at start, before the first command: the grants file in the app data folder (none
/// without one) and a grant of the start-up folder. The folder dialog of each host grants its
/// picks through on_scope_path_allowed (vault/grants.h).
void run_setup_hook(App& app);

/// True when `path` lies in the open project (its folder part resolved) and names an entry,
/// a dangling link included. Never fails: false for anything else.
bool path_exists(std::string_view path);

}  // namespace wexa
