// wexa-headless: the core without a window, for tests, scripts and benchmarks.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "hosts/headless_plugins.h"
#include "hosts/options.h"
#include "hosts/stdio_host.h"
#include "platform/app_folders.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"

int main(int argc, char** argv) {
  using namespace wexa;
  std::signal(SIGPIPE, SIG_IGN);
  HostOptions opts = parse_host_options(argc, argv);
  if (!opts.error.empty() || (!opts.stdio && !opts.serve)) {
    if (!opts.error.empty()) std::cerr << "wexa-headless: " << opts.error << "\n";
    std::cerr << host_usage("wexa-headless") << "  one of --stdio or --serve is needed\n";
    return 2;
  }
  App app;
  app.data_dir = app_data_dir(opts.config_dir);
  app.args = opts.args;
  app.program = "/proc/self/exe";
  Dispatcher dispatcher(all_commands(), app);
  HeadlessPlugins plugins(opts.picks);
  if (opts.stdio) return run_stdio_host(dispatcher, plugins, app);
  std::cerr << "wexa-headless: --serve is not built yet\n";
  return 2;
}
