// The peer of the desktop start-up figure: the least a WebKitGTK program does to paint a page.
// It shows a window holding a WebKitWebView that loads the static page given, and prints the
// page's title the first time the page sets it (the page sets it to the time of its first
// painted frame), then, a moment later, the ends of the view's first draws on the screen as
// {"draws": [epoch ms, ...]}, and quits; with --stay it stays open, idle, until ended (the memory
// figure's peer). With --no-compositing it paints the way wexa's window does, without composited layers,
// so the memory figure can also say what wexa holds beyond a window painting alike.
//   static_page_window [--stay] [--no-compositing] FILE.html
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The draw that shows the page's first content can follow the title; this long after it, the
// draws of the start are all in.
constexpr guint kDrawsSettleMs = 300;
constexpr int kDrawsKept = 8;
double draws[kDrawsKept];
int draws_seen = 0;

gboolean on_drawn(GtkWidget*, cairo_t*, gpointer) {
  if (draws_seen < kDrawsKept) draws[draws_seen++] = static_cast<double>(g_get_real_time()) / 1000.0;
  return FALSE;
}

gboolean print_draws_and_quit(gpointer) {
  std::string line = "{\"draws\":[";
  for (int i = 0; i < draws_seen; ++i) line += (i ? "," : "") + std::to_string(draws[i]);
  std::printf("%s]}\n", line.c_str());
  std::fflush(stdout);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  static bool stay = false;
  bool no_compositing = false;
  const char* file = nullptr;
  bool understood = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stay") == 0) stay = true;
    else if (std::strcmp(argv[i], "--no-compositing") == 0) no_compositing = true;
    else if (file == nullptr && argv[i][0] != '-') file = argv[i];
    else understood = false;
  }
  if (file == nullptr || !understood) {
    std::fprintf(stderr, "usage: static_page_window [--stay] [--no-compositing] FILE.html\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  if (no_compositing)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                     const char* title = webkit_web_view_get_title(v);
                     if (title == nullptr || *title == '\0') return;
                     static bool printed = false;
                     if (printed) return;
                     printed = true;
                     std::printf("%s\n", title);
                     std::fflush(stdout);
                     if (!stay) g_timeout_add(kDrawsSettleMs, print_draws_and_quit, nullptr);
                   }),
                   nullptr);
  g_signal_connect_after(view, "draw", G_CALLBACK(on_drawn), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
