#include "shell/command_table.h"

namespace wexa {

std::vector<Command> project_commands() {
  return {};
}

}  // namespace wexa
