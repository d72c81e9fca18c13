#pragma once
#include "hosts/shell_plugins.h"

namespace wexa {

/// Reads one JSON object a line from standard input and answers each on standard output,
/// possibly out of order. Returns the process exit status once input ends and every task answered.
int run_stdio_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app);

}  // namespace wexa
