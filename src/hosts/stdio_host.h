#pragma once
#include "shell/dispatcher.h"

namespace wexa {

class HeadlessPlugins;

/// Reads one JSON object a line from standard input and answers each on standard output,
/// possibly out of order. Returns the process exit status once input ends and every task answered.
int run_stdio_host(Dispatcher& dispatcher, HeadlessPlugins& plugins, App& app);

}  // namespace wexa
