/*
 * Calls each subsystem's row function in turn and moves the rows into one table, neither sorted
 * nor checked for duplicate names.
 */
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> all_commands() {
  std::vector<Command> table;
  for (auto rows : {shell_commands, vault_commands, prefs_commands, links_commands, project_commands,
                    site_commands, git_commands, media_commands, theme_update_commands, desktop_commands}) {
    for (auto& row : rows()) table.push_back(std::move(row));
  }
  return table;
}

}  // namespace wexa
