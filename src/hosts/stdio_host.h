#pragma once
#include <functional>
#include <string>

#include "hosts/shell_plugins.h"

namespace wexa {

/// Reads one JSON object a line from standard input and answers each on standard output,
/// possibly out of order. Returns the process exit status once input ends, every task answered
/// and the dev server was stopped. SIGINT and SIGTERM must be blocked in every thread before the
/// dispatcher starts its pools; either stops the dev server and ends the process.
/// Answers one request line `{"id":..,"cmd":"..","args":{..}}` through `write`, exactly once
/// (maybe later, from another thread), unless the line is blank.
void answer_request_line(const std::string& line, Dispatcher& dispatcher, ShellPlugins& plugins, App& app,
                         const std::function<void(const std::string&)>& write);

int run_stdio_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app);

}  // namespace wexa
