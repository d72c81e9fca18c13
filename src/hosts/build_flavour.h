#pragma once
// What differs between the programs users get and the test builds: a test build links
// test_flavour.cc instead of release_flavour.cc (and the UI with its harness pages).
#include <vector>

#include "shell/command.h"

namespace wexa {

/// The command table of this program.
std::vector<Command> host_command_table();

/// True in the test builds only.
bool is_test_build();

}  // namespace wexa
