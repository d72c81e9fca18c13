#include "hosts/gtk_window.h"

#include <fmt/format.h>

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "desktop/desktop_commands.h"
#include "hosts/gtk_scheme.h"
#include "hosts/uri_list.h"
#include "hosts/web_get.h"

namespace wexa {
namespace {

GdkRGBA to_gdk(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return GdkRGBA{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

// Each web process loads the extension beside the program (web_guard.cc), told this process's
// id, so that it dies with this process however this one ends.
void on_initialize_web_extensions(WebKitWebContext* context, gpointer) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  webkit_web_context_set_web_extensions_directory(context, (program.parent_path() / "web-extensions").c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_int32(getpid()));
}

}  // namespace

MainWindow::MainWindow(const AppContext& context, const std::optional<std::filesystem::path>& data_dir) {
  const WindowConfig& cfg = context.config->window;
  WebKitWebsiteDataManager* data = nullptr;
  if (data_dir) {
    auto base = *data_dir / "webview";
    data = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(), "base-cache-directory",
                                           (base / "cache").c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  g_signal_connect(web_context_, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), nullptr);
  // The window shows one page of our own, served from memory, and never browses: a browser's
  // caches of resources kept for the next visit and of pages left for the back button only hold
  // memory here.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  content_ = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content_, nullptr));
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // The page is text, panes and lists, which WebKit paints into one backing store fast enough.
  // Composited layers keep their tiles in graphics buffers; without a GPU (a virtual machine, a
  // remote desktop) those are the web process's own memory, and with thousands of notes in the
  // tree and the dashboard they held over 150 MB at rest. WebGL in a site's preview still draws.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // Without both the view's colour and the window's CSS the first frames flash grey or white.
  GdkRGBA bg = to_gdk(cfg.background.r, cfg.background.g, cfg.background.b, cfg.background.a);
  webkit_web_view_set_background_color(view_, &bg);
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  css_ = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  set_background(cfg.background.r, cfg.background.g, cfg.background.b, cfg.background.a);

  gtk_window_set_title(window_, std::string(cfg.title).c_str());
  gtk_window_set_default_size(window_, cfg.width, cfg.height);
  // The page's own least size: a size hint of the window would count the frame in.
  gtk_widget_set_size_request(GTK_WIDGET(view_), cfg.min_width, cfg.min_height);
  gtk_window_set_resizable(window_, cfg.resizable);
  // GTK draws the frame itself: around the page it keeps the edges the pointer resizes the
  // window by and, where a compositor runs, the shadow. The page draws its own title bar on top;
  // the system title bar is GTK's header bar in the same frame, so the setting can change while
  // the window is shown (a frame cannot be swapped once the window exists).
  title_bar_ = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(title_bar_), std::string(cfg.title).c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(title_bar_), TRUE);
  gtk_window_set_titlebar(window_, title_bar_);
  show_system_title_bar(cfg.decorations);
  icon_ = context.icon;

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Show the view, not the window: the page loads while the window stays hidden.
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_gone), this);
  if (cfg.file_drops) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data), this);
  }
}

MainWindow::~MainWindow() {
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(view_);
  g_object_unref(css_);
  g_object_unref(content_);
  g_object_unref(web_context_);
}

void MainWindow::load(const std::string& page) {
  std::string uri = std::string(kAppOrigin) + "/" + page;
  webkit_web_view_load_uri(view_, uri.c_str());
  // Looking the icon up reads the icon theme from disk: done while the web process starts, it no
  // longer holds back the page's request.
  set_icon();
}

void MainWindow::set_icon() {
  // The icon installed with the desktop entry, so the window, the launcher and the task switcher
  // agree; the drawn mark until it is installed.
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIconName)) {
    gtk_window_set_icon_name(window_, kIconName);
  } else {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(icon_->data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                               kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
}

void MainWindow::reveal() {
  if (destroyed_) return;
  if (on_reveal) {
    on_reveal();
    return;
  }
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::destroy() {
  if (destroyed_) return;
  if (on_closing) on_closing();
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::start_dragging() {
  if (!press_ || destroyed_) return;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_->button), press_->root_x, press_->root_y, press_->time);
}

void MainWindow::show_system_title_bar(bool on) { gtk_widget_set_visible(title_bar_, on); }

bool MainWindow::system_title_bar_shown() const { return gtk_widget_get_visible(title_bar_); }

void MainWindow::set_zoom(double factor) {
  zoom_ = factor;
  webkit_web_view_set_zoom_level(view_, factor);
}

void MainWindow::set_background(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::string rule = fmt::format("window {{ background-color: rgba({},{},{},{:.3f}); }}", r, g, b, a / 255.0);
  gtk_css_provider_load_from_data(css_, rule.c_str(), -1, nullptr);
  GdkRGBA bg = to_gdk(r, g, b, a);
  webkit_web_view_set_background_color(view_, &bg);
}

// A clipboard read goes through only when the page announced it through the bridge (which hears
// the main frame of our own scheme alone) just before: the editor's Paste. An embedded player's
// frame can never read the clipboard. Other requests keep the web view's own answer.
gboolean MainWindow::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer raw) {
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  auto* self = static_cast<MainWindow*>(raw);
  if (std::exchange(self->clipboard_read_allowed_, false)) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  if (self->on_closing) self->on_closing();
  // With the page gone nobody can answer; closing must still work.
  if (self->page_gone_ || !self->on_close_requested) return FALSE;
  self->on_close_requested();
  return TRUE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  self->destroyed_ = true;
  if (self->on_destroyed) self->on_destroyed();
}

gboolean MainWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer raw) {
  static_cast<MainWindow*>(raw)->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

gboolean MainWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer raw) {
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
    static_cast<MainWindow*>(raw)->press_ =
        Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time};
  return FALSE;
}

namespace {

// What the policy's frame-src lets a frame show, besides our own pages.
bool frame_may_show(std::string_view uri) {
  return uri.starts_with("wexa://app/") || uri == "about:blank" || uri.starts_with("about:srcdoc") ||
         uri.starts_with("https://") || uri.starts_with("blob:") || uri.starts_with("http://localhost:") ||
         uri.starts_with("http://localhost/") || uri.starts_with("http://127.0.0.1:") ||
         uri.starts_with("http://127.0.0.1/");
}

}  // namespace

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A second window would be a page the capability does not cover; a web page a frame (an
    // embedded player's own link) opens goes to the browser instead.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri ? uri : "";
    webkit_policy_decision_ignore(decision);
    if (target.starts_with("https://") || target.starts_with("http://"))
      run_on_shell_worker([target] { (void)open_url(target); });
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // The decision does not say which frame navigates, so it only keeps out what no frame may
  // show; on_load_changed keeps the window itself on our pages.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (frame_may_show(uri ? uri : "")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Only the window's own page commits a view load, never a frame. Which page is coming is known
  // only at the commit: a foreign one is left at once, back to where the window was.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const gchar* uri = webkit_web_view_get_uri(view);
  if (std::string_view(uri ? uri : "").starts_with("wexa://app/")) return;
  webkit_web_view_stop_loading(view);
  if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
  else webkit_web_view_load_uri(view, "wexa://app/");
}

void MainWindow::on_zoom_changed(GObject*, GParamSpec*, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  // Keyboard and wheel zoom of the view are off: only set_zoom changes the level.
  if (webkit_web_view_get_zoom_level(self->view_) != self->zoom_) webkit_web_view_set_zoom_level(self->view_, self->zoom_);
}

void MainWindow::on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer raw) {
  static_cast<MainWindow*>(raw)->page_gone_ = true;
}

namespace {

// Files dragged in from another program. A drag that starts in the page (a tree row, selected
// text) has the view as its source and stays the page's own HTML drag.
bool is_outside_file_drag(GdkDragContext* context) {
  GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
  return gtk_drag_get_source_widget(context) == nullptr &&
         g_list_find(gdk_drag_context_list_targets(context), uris) != nullptr;
}

}  // namespace

void MainWindow::drag_at(std::string_view phase, int x, int y) {
  drag_x_ = x;
  drag_y_ = y;
  // Widget points are the page's CSS pixels times the zoom.
  if (on_file_drop) on_file_drop(phase, {}, x / zoom_, y / zoom_);
}

bool MainWindow::drop_uri_list(std::string_view uri_list, int x, int y) {
  std::vector<std::string> paths = uri_list_paths(uri_list);
  if (paths.empty()) return false;
  if (on_file_drop) on_file_drop("drop", paths, x / zoom_, y / zoom_);
  return true;
}

gboolean MainWindow::on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  if (!is_outside_file_drag(context)) return FALSE;
  // Taken here, the drag never reaches the page as HTML events: its drop is the host's.
  GdkDragAction action = (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY)
                             ? GDK_ACTION_COPY
                             : gdk_drag_context_get_suggested_action(context);
  gdk_drag_status(context, action, time);
  bool entering = !self->dragging_;
  self->dragging_ = true;
  self->drag_at(entering ? "enter" : "over", x, y);
  return TRUE;
}

void MainWindow::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  if (!self->dragging_) return;  // the page's own drag
  self->dragging_ = false;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  self->drag_at("leave", self->drag_x_, self->drag_y_);
}

gboolean MainWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  if (!is_outside_file_drag(context)) return FALSE;  // text and the page's own drags: the page's
  self->dropping_ = true;
  self->drop_x_ = x;
  self->drop_y_ = y;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void MainWindow::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                              guint time, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  if (!self->dropping_) return;  // the view asking during the drag
  self->dropping_ = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(data);
  gint length = gtk_selection_data_get_length(data);
  std::string_view text = bytes && length > 0 ? std::string_view(reinterpret_cast<const char*>(bytes), length) : "";
  // Never a move: the other program's files stay where they are.
  gtk_drag_finish(context, self->drop_uri_list(text, self->drop_x_, self->drop_y_), FALSE, time);
}

}  // namespace wexa
