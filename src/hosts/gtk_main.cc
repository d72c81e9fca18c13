// wexa: the desktop program. One GTK window holding a WebKitGTK view of the embedded UI.
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "context/app_context.h"
#include "context/asset_server.h"
#include "hosts/build_flavour.h"
#include "hosts/gtk_blobs.h"
#include "hosts/gtk_bridge.h"
#include "hosts/gtk_driver.h"
#include "hosts/gtk_plugins.h"
#include "hosts/gtk_scheme.h"
#include "hosts/gtk_window.h"
#include "hosts/gtk_window_state.h"
#include "hosts/options.h"
#include "platform/app_folders.h"
#include "platform/free_memory.h"
#include "shell/dispatcher.h"
#include "vault/startup.h"
#include "site/dev_server/dev_server.h"

namespace {

constexpr int kRunFailure = 101;

// What the program does once the window is gone and the loop has ended.
void on_run_exit() {
  wexa::stop_dev_server_at_exit();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wexa;
  std::signal(SIGPIPE, SIG_IGN);
  // GTK's own flags (--display, --class, ...) go first, without opening a display, so that
  // only ours are left to check.
  gtk_parse_args(&argc, &argv);
  HostOptions opts = parse_host_options(argc, argv);
  if (opts.help) {
    std::cout << host_usage("wexa", HostProgram::Desktop, is_test_build());
    return 0;
  }
  if (opts.error.empty() && (opts.stdio || opts.serve || opts.keep_assets))
    opts.error = "--stdio, --serve and --keep-assets belong to wexa-headless";
  if (opts.error.empty() && !opts.start_page.empty() && !is_test_build())
    opts.error = "--start-page belongs to the test build";
  if (!opts.error.empty()) {
    std::cerr << "wexa: " << opts.error << "\n" << host_usage("wexa", HostProgram::Desktop, is_test_build());
    return 2;
  }
  if (is_test_build()) prctl(PR_SET_PDEATHSIG, SIGTERM);

  auto context = build_app_context_on_thread(embedded_ui_assets());
  if (!context) {
    std::fprintf(stderr, "wexa: %s\n", context.error().c_str());
    return kContextFailureStatus;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running wexa: no display could be opened; "
                         "wexa-headless --serve runs Wexa in a browser instead\n");
    return kRunFailure;
  }

  App app;
  app.data_dir = app_data_dir(opts.config_dir);
  app.args = opts.args;
  app.program = "/proc/self/exe";
  run_setup_hook(app);

  AssetServer assets(*context->assets, context->page_policy);
  BlobStore blobs;
  MainWindow window(*context, app.data_dir);
  // Placed while still hidden; the UI's reveal_window shows it.
  auto* window_state = new GtkWindowState(window, app);  // lives as long as the program
  Dispatcher dispatcher(host_command_table(), app);
  dispatcher.on_idle([] { release_free_memory(); });
  register_app_scheme(window.web_context(), assets, blobs, dispatcher);
  GtkPlugins plugins(window);
  PageBridge bridge(window.content_manager(), dispatcher, plugins, app, blobs);
  bridge.attach(window.view());

  app.window = &window;
  app.emit = [&bridge](std::string_view event, const ordered_json& payload) { bridge.emit(event, payload); };
  window.on_close_requested = [&bridge] { bridge.emit("close-requested", nullptr); };
  window.on_file_drop = [&bridge](std::string_view phase, const std::vector<std::string>& paths, double x, double y) {
    bridge.emit("file-drop", {{"phase", phase}, {"paths", paths}, {"x", x}, {"y", y}});
  };
  window.on_destroyed = [&bridge] {
    bridge.view_gone();
    gtk_main_quit();
  };
  // A signal ends the program the way closing does, so the exit path still runs.
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        sig,
        [](gpointer w) -> gboolean {
          static_cast<MainWindow*>(w)->destroy();
          return G_SOURCE_REMOVE;
        },
        &window);

  attach_test_driver(window);
  window.load(opts.start_page);
  gtk_main();
  window_state->write();
  on_run_exit();

  std::fflush(stdout);
  std::fflush(stderr);
  if (plugins.restart_requested()) {
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "wexa: could not start again\n");
  }
  // Tasks still running are not waited for: the process ends with its event loop.
  _exit(0);
}
