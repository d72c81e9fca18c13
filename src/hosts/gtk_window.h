#pragma once
// The one window: framed by GTK for its resize edges and shadow, its title bar drawn by the page
// unless the system's is asked for, hidden until the UI reveals it, #141414 until the page
// paints, holding the web view of wexa://app.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "context/app_context.h"
#include "shell/app.h"

namespace wexa {

/// The name of the icon the desktop entry installs (hicolor theme) and the window shows.
inline constexpr const char* kIconName = "wexa";

class MainWindow : public WindowControl {
 public:
  /// `data_dir` holds the web view's storage (localStorage survives restarts); without one the
  /// storage lives only as long as the process.
  MainWindow(const AppContext& context, const std::optional<std::filesystem::path>& data_dir);
  ~MainWindow() override;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WebKitWebContext* web_context() const { return web_context_; }
  WebKitUserContentManager* content_manager() const { return content_; }

  /// Opens a page of the embedded UI ("" is index.html).
  void load(const std::string& page);

  void reveal() override;

  /// The user (or the page, through close) asked to close: the page decides.
  std::function<void()> on_close_requested;
  /// Shows the window in place of the plain show and focus: the saved placement's last step.
  std::function<void()> on_reveal;
  /// Closing was asked for, or the window is about to go: its geometry can still be read.
  std::function<void()> on_closing;
  /// A drag of files from outside the window, at a point in CSS pixels of the page: phase
  /// "enter", "over" and "leave" while it moves (no paths), then "drop" with the dropped paths.
  std::function<void(std::string_view phase, const std::vector<std::string>& paths, double x, double y)> on_file_drop;
  /// The window is gone; the main loop should end.
  std::function<void()> on_destroyed;

  /// Closes at once, without asking the page again.
  void destroy();
  /// Moves the window with the pointer from the last press on the page (the title bar's drag).
  void start_dragging();
  /// A file drag from outside at widget point x, y ("enter", "over" or "leave").
  void drag_at(std::string_view phase, int x, int y);
  /// Files dropped from outside as a text/uri-list at widget point x, y; false when it names no
  /// local file, which the page never hears of.
  bool drop_uri_list(std::string_view uri_list, int x, int y);
  /// The system's title bar above the page (the systemTitleBar setting), or none.
  void show_system_title_bar(bool on);
  bool system_title_bar_shown() const;
  void set_zoom(double factor);
  double zoom() const { return zoom_; }
  void set_background(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  bool is_fullscreen() const { return fullscreen_; }
  /// Lets the page's next clipboard read through (the editor's Paste, asked for by the page's
  /// own frame just before it reads); any other read is refused.
  void allow_clipboard_read() { clipboard_read_allowed_ = true; }
  /// Whether the writer pressed a paste key in the page just now; answers true once per press.
  /// The web view hands the page pasted markup with its relative addresses removed, so the page
  /// reads the clipboard's own markup for that paste only.
  bool take_paste_grant();

 private:
  void set_icon();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_zoom_changed(GObject*, GParamSpec*, gpointer self);
  static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint info,
                           guint time, gpointer self);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  GtkWidget* title_bar_ = nullptr;  // owned by the window
  const WindowIcon* icon_ = nullptr;  // the drawn mark, the program's own
  double zoom_ = 1.0;
  bool fullscreen_ = false;
  bool page_gone_ = false;
  bool destroyed_ = false;
  bool clipboard_read_allowed_ = false;
  // When the last paste key was pressed (monotonic microseconds), 0 once its markup was read.
  gint64 paste_key_at_ = 0;
  // The last primary press on the page, for start_dragging.
  struct Press {
    guint button;
    gint root_x, root_y;
    guint32 time;
  };
  std::optional<Press> press_;
  // A file drag from outside over the view, and its last point (leave has none of its own).
  bool dragging_ = false;
  int drag_x_ = 0, drag_y_ = 0;
  // A drop whose data is on its way.
  bool dropping_ = false;
  int drop_x_ = 0, drop_y_ = 0;
};

}  // namespace wexa
