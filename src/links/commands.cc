#include "shell/command_table.h"

namespace wexa {

std::vector<Command> links_commands() {
  return {};
}

}  // namespace wexa
