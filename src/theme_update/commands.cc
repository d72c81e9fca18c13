#include "shell/command_table.h"

namespace wexa {

std::vector<Command> theme_update_commands() {
  return {};
}

}  // namespace wexa
