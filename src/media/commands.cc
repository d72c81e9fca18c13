#include "shell/command_table.h"

namespace wexa {

std::vector<Command> media_commands() {
  return {};
}

}  // namespace wexa
