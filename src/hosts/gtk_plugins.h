#pragma once
// The shell operations on the desktop: window, zoom, dialogs, version, restart, updates.
#include "hosts/gtk_window.h"
#include "hosts/shell_plugins.h"

namespace wexa {

class GtkPlugins : public ShellPlugins {
 public:
  explicit GtkPlugins(MainWindow& window) : window_(window) {}
  /// Runs on the GTK main thread, where the page's calls arrive.
  bool call(std::string_view name, const json& args, App& app, const Dispatcher::Reply& reply) override;

  /// Set by plugin:process|restart: start the program again once the window is gone.
  bool restart_requested() const { return restart_; }

 private:
  void open_dialog(const json& options, const Dispatcher::Reply& reply);

  MainWindow& window_;
  bool restart_ = false;
};

}  // namespace wexa
