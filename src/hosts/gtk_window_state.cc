/*
 * Adapts the GTK window to the view that the placement logic reads and moves, and ties saving the
 * placement to the window's life. GtkWindowView answers each query from GTK or GDK at the time of
 * the call, and gives an empty answer once the window is gone or not yet realized. GtkWindowState
 * restores through that view at construction, then hooks reveal, closing and configure events. A
 * configure event only ticks the state; the geometry is sampled later, on the main thread.
 */
#include "hosts/gtk_window_state.h"

#include <cmath>
#include <cstring>

#include "context/app_config.h"

namespace wexa {
namespace {

FirstSize first_size() {
  const auto& w = app_config().window;
  return {double(w.width), double(w.height), double(w.min_width), double(w.min_height)};
}

}  // namespace

// The window can be destroyed before this view, so its "destroy" signal clears the pointer that
// the other methods test.
GtkWindowView::GtkWindowView(GtkWindow* window) : window_(window) {
  g_signal_connect(window_, "destroy", G_CALLBACK(on_gone), this);
}

GtkWindowView::~GtkWindowView() {
  // A window that outlives the view would otherwise call on_gone with a dangling pointer.
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
}

void GtkWindowView::on_gone(GtkWidget*, gpointer self) { static_cast<GtkWindowView*>(self)->window_ = nullptr; }

// GDK reports application pixels; each rectangle is multiplied by its own monitor's scale. A
// 1920x1080 monitor at x 1920 with scale 2 becomes x 3840, 3840x2160. The order is GDK's, which
// index_of and work_area share, so an index fits all three while the set of monitors stays the
// same.
std::vector<Monitor> GtkWindowView::monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    const double s = gdk_monitor_get_scale_factor(m);
    out.push_back({r.x * s, r.y * s, r.width * s, r.height * s, s});
  }
  return out;
}

std::optional<std::size_t> GtkWindowView::index_of(GdkMonitor* monitor) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || monitor == nullptr) return std::nullopt;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_display_get_monitor(display, i) == monitor) return static_cast<std::size_t>(i);
  return std::nullopt;
}

std::optional<std::size_t> GtkWindowView::current_monitor() {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // There is no GdkWindow until the widget is realized, so a window never shown may have no
  // current monitor.
  if (gdk == nullptr) return std::nullopt;
  return index_of(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk));
}

std::optional<std::size_t> GtkWindowView::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  // GDK may know no primary monitor and return null, which index_of turns into an empty answer.
  return display ? index_of(gdk_display_get_primary_monitor(display)) : std::nullopt;
}

std::optional<Monitor> GtkWindowView::work_area(std::size_t monitor) {
  GdkDisplay* display = gdk_display_get_default();
  // An index kept from an earlier call may be out of range once a monitor is unplugged.
  if (display == nullptr || monitor >= static_cast<std::size_t>(gdk_display_get_n_monitors(display)))
    return std::nullopt;
  GdkMonitor* m = gdk_display_get_monitor(display, static_cast<int>(monitor));
  GdkRectangle r;
  gdk_monitor_get_workarea(m, &r);
  const double s = gdk_monitor_get_scale_factor(m);
  return Monitor{r.x * s, r.y * s, r.width * s, r.height * s, s};
}

bool GtkWindowView::has_position() {
  GdkDisplay* display = gdk_display_get_default();
  // Wayland gives clients no global coordinates: a move is ignored and a position is made up.
  return display != nullptr && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") != 0;
}

// Minimized, fullscreen and maximized are all bits of this one value; empty means not known, which
// differs from false.
std::optional<GdkWindowState> GtkWindowView::state() {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (gdk == nullptr) return std::nullopt;
  return gdk_window_get_state(gdk);
}

std::optional<bool> GtkWindowView::is_visible() {
  if (window_ == nullptr) return std::nullopt;
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

std::optional<bool> GtkWindowView::is_minimized() {
  auto s = state();
  if (!s) return std::nullopt;
  return (*s & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> GtkWindowView::is_fullscreen() {
  auto s = state();
  if (!s) return std::nullopt;
  return (*s & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

std::optional<bool> GtkWindowView::is_maximized() {
  auto s = state();
  if (!s) return std::nullopt;
  return (*s & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

std::optional<double> GtkWindowView::scale_factor() {
  if (window_ == nullptr) return std::nullopt;
  return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

std::optional<std::pair<double, double>> GtkWindowView::outer_position() {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (gdk == nullptr) return std::nullopt;
  // The point gtk_window_move takes back: the window manager's frame counts in, the edges and
  // shadow GTK draws round the page do not.
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return std::pair{x * s, y * s};
}

std::optional<std::pair<double, double>> GtkWindowView::inner_size() {
  if (window_ == nullptr) return std::nullopt;
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return std::pair{w * s, h * s};
}

// Undoes outer_position's scaling: at scale 2, 200 becomes 100, and 201 gives 100.5, which rounds
// to 101.
void GtkWindowView::set_outer_position(std::int32_t x, std::int32_t y) {
  if (window_ == nullptr) return;
  const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  gtk_window_move(window_, static_cast<gint>(std::lround(x / s)), static_cast<gint>(std::lround(y / s)));
}

// Takes GTK's own units and does not divide by the scale, whereas inner_size returns its size
// multiplied by it.
void GtkWindowView::set_inner_size(double width, double height) {
  if (window_ == nullptr) return;
  gtk_window_resize(window_, static_cast<gint>(std::lround(width)), static_cast<gint>(std::lround(height)));
}

void GtkWindowView::maximize() {
  if (window_ != nullptr) gtk_window_maximize(window_);
}

void GtkWindowView::show() {
  if (window_ != nullptr) gtk_widget_show(GTK_WIDGET(window_));
}

// Presenting also shows a hidden window, besides raising it.
void GtkWindowView::focus() {
  if (window_ != nullptr) gtk_window_present(window_);
}

// The view is built first because restore_window is handed its address.
GtkWindowState::GtkWindowState(MainWindow& window, const App& app)
    : view_(window.window()),
      state_(restore_window(app.data_dir, &view_, has_new_window_flag(app.args), first_size())) {
  g_signal_connect(window.window(), "configure-event", G_CALLBACK(on_configure), this);
  // MainWindow::reveal returns right after this hook, so reveal_window has to do the showing
  // itself.
  window.on_reveal = [this] { reveal_window(*state_, view_); };
  // Runs while the window still exists, so sampling can read it. It may run more than once, since
  // the page can leave a close request unanswered.
  window.on_closing = [this] {
    state_->sample(view_);
    state_->write();
  };
  // The quiet period ends on the state's thread; GTK is only touched on the main thread.
  state_->start([this] {
    // The null context is the default one, run by the main loop; G_SOURCE_REMOVE makes the call
    // happen once per quiet period.
    g_main_context_invoke(
        nullptr,
        [](gpointer self) -> gboolean {
          auto* me = static_cast<GtkWindowState*>(self);
          me->state_->sample(me->view_);
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

// Moves and resizes send these events in bursts, so nothing is read here. FALSE lets GTK's own
// handling go on.
gboolean GtkWindowState::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowState*>(self)->state_->tick();
  return FALSE;
}

}  // namespace wexa
