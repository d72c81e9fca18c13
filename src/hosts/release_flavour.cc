/*
 * Gives the hosts all_commands() as their table and reports a non-test build.
 */
#include "hosts/build_flavour.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> host_command_table() { return all_commands(); }

bool is_test_build() { return false; }

}  // namespace wexa
