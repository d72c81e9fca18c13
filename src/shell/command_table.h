#pragma once
#include <vector>

#include "shell/command.h"

namespace wexa {

// Each subsystem's rows, defined beside its handlers.
std::vector<Command> shell_commands();
std::vector<Command> vault_commands();
std::vector<Command> prefs_commands();
std::vector<Command> links_commands();
std::vector<Command> project_commands();
std::vector<Command> site_commands();
std::vector<Command> git_commands();
std::vector<Command> media_commands();
std::vector<Command> theme_update_commands();
std::vector<Command> desktop_commands();

/// Every command the UI may call. The dispatcher refuses a name that appears twice.
std::vector<Command> all_commands();

}  // namespace wexa
