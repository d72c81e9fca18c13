#include "shell/command_table.h"

namespace wexa {

std::vector<Command> vault_commands() {
  return {};
}

}  // namespace wexa
