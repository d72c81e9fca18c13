// wexa-headless: the core without a window, for tests, scripts and benchmarks.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <iostream>

#include "context/app_context.h"
#include "context/asset_server.h"
#include "hosts/build_flavour.h"
#include "hosts/headless_plugins.h"
#include "hosts/options.h"
#include "hosts/serve_host.h"
#include "hosts/stdio_host.h"
#include "platform/app_folders.h"
#include "platform/free_memory.h"
#include "platform/http.h"
#include "shell/dispatcher.h"
#include "vault/startup.h"

// Exits 0 after --help, 2 for an unusable command line and kContextFailureStatus when the context
// cannot be built; otherwise the status is what the chosen host returns. Signals and the HTTP
// settings are set up first, before a host can run a command.
int main(int argc, char** argv) {
  using namespace wexa;
  // With the signal ignored, a write to a closed pipe or socket fails with EPIPE instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  HostOptions opts = parse_host_options(argc, argv);
  if (opts.help) {
    std::cout << host_usage("wexa-headless", HostProgram::Headless, is_test_build()) << "  one of --stdio or --serve is needed\n";
    return 0;
  }
  // The parser applies a flag whatever its `shown` bits say, so these two are turned away here.
  // Each check needs an empty error, which keeps the first message.
  if (opts.error.empty() && !opts.start_page.empty()) opts.error = "--start-page belongs to the desktop test build";
  if (opts.error.empty() && opts.keep_assets && !is_test_build()) opts.error = "--keep-assets belongs to the test build";
  if (!opts.error.empty() || (!opts.stdio && !opts.serve)) {
    if (!opts.error.empty()) std::cerr << "wexa-headless: " << opts.error << "\n";
    std::cerr << host_usage("wexa-headless", HostProgram::Headless, is_test_build()) << "  one of --stdio or --serve is needed\n";
    return 2;
  }
  set_http_allow_loopback(opts.allow_loopback);
  if (opts.ca_file) set_http_ca_file(*opts.ca_file);
  // A test host must not outlive the test that started it.
  if (is_test_build()) prctl(PR_SET_PDEATHSIG, SIGTERM);
  {
    // Every thread started from here on inherits the mask; one thread of the transport waits
    // for the signals.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
  auto context = build_app_context_on_thread(embedded_ui_assets());
  if (!context) {
    std::fprintf(stderr, "wexa-headless: %s\n", context.error().c_str());
    return kContextFailureStatus;
  }
  App app;
  app.data_dir = app_data_dir(opts.config_dir);
  app.args = opts.args;
  // Linux resolves this link to the running binary, whatever argv[0] or the working directory is.
  app.program = "/proc/self/exe";
  run_setup_hook(app);
  Dispatcher dispatcher(host_command_table(), app);
  dispatcher.on_idle([] { release_free_memory(); });
  HeadlessPlugins plugins(opts.picks);
  // --stdio wins when both are given, and the asset server is then not built.
  if (opts.stdio) return run_stdio_host(dispatcher, plugins, app);
  AssetServer assets(*context->assets, context->page_policy);
  return run_serve_host(dispatcher, plugins, app, assets, opts.keep_assets);
}
