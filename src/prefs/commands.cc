#include "shell/command_table.h"

namespace wexa {

std::vector<Command> prefs_commands() {
  return {};
}

}  // namespace wexa
