#pragma once
// The main window's saved geometry on the GTK side: the window as WindowView sees it, the
// placement before it is first shown, the ticks of moves and resizes, and the writes at close.
#include <memory>

#include "hosts/gtk_window.h"
#include "platform/window_state.h"
#include "shell/app.h"

namespace wexa {

/// GDK's window and monitors in physical pixels (logical × the monitor's scale factor). On
/// Wayland there is no global position: has_position() is false.
class GtkWindowView : public WindowView {
 public:
  explicit GtkWindowView(GtkWindow* window);
  ~GtkWindowView() override;

  std::vector<Monitor> monitors() override;
  std::optional<std::size_t> current_monitor() override;
  std::optional<std::size_t> primary_monitor() override;
  std::optional<Monitor> work_area(std::size_t monitor) override;
  bool has_position() override;
  std::optional<bool> is_visible() override;
  std::optional<bool> is_minimized() override;
  std::optional<bool> is_fullscreen() override;
  std::optional<bool> is_maximized() override;
  std::optional<double> scale_factor() override;
  std::optional<std::pair<double, double>> outer_position() override;
  std::optional<std::pair<double, double>> inner_size() override;
  void set_outer_position(std::int32_t x, std::int32_t y) override;
  void set_inner_size(double width, double height) override;
  void maximize() override;
  void show() override;
  void focus() override;

 private:
  static void on_gone(GtkWidget*, gpointer self);
  std::optional<std::size_t> index_of(GdkMonitor* monitor);
  std::optional<GdkWindowState> state();

  GtkWindow* window_;  // null once destroyed
};

/// Restores the window from wexa-window.json of `app.data_dir` (before it is shown) and keeps
/// its state for the rest of the run. Lives as long as the program.
class GtkWindowState {
 public:
  GtkWindowState(MainWindow& window, const App& app);
  /// The exit's write.
  void write() const { state_->write(); }

 private:
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);

  GtkWindowView view_;
  std::unique_ptr<WindowState> state_;
};

}  // namespace wexa
