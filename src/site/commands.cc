#include "shell/command_table.h"

namespace wexa {

std::vector<Command> site_commands() {
  return {};
}

}  // namespace wexa
