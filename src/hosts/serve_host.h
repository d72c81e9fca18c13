#pragma once
// wexa-headless --serve: the embedded UI and the commands over loopback HTTP, for a browser.
#include "context/asset_server.h"
#include "hosts/shell_plugins.h"

namespace wexa {

/// Serves on 127.0.0.1 at a random port under /t/<token>/ (a new token each run), prints that
/// URL as the first line of standard output, and runs until SIGINT or SIGTERM. A request with
/// another Host than 127.0.0.1:<port>, without the token, or from another origin gets 403 and
/// runs nothing. Calls: POST <base>ipc {"cmd","args"} answers {"ok":...} / {"err":"..."}, or the
/// raw bytes as application/octet-stream; events stream from <base>events. Every answer is
/// no-store unless `keep_assets`, which lets the browser keep what is under assets/ (test suites
/// that open one page after another).
/// SIGINT and SIGTERM must be blocked in every thread before the dispatcher starts its pools;
/// either ends the process once the tasks already started have answered.
int run_serve_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, const AssetServer& assets, bool keep_assets);

}  // namespace wexa
