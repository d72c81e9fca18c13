#include "shell/command_table.h"

namespace wexa {

std::vector<Command> git_commands() {
  return {};
}

}  // namespace wexa
