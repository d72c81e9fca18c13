// The peer of the desktop start-up figure: the least a WebKitGTK program does to paint a page.
// It shows a window holding a WebKitWebView that loads the static page given, and prints the
// page's title the first time the page sets it (the page sets it to the time of its first
// painted frame), then quits; with --stay it stays open, idle, until ended (the memory figure's
// peer). With --no-compositing it paints the way wexa's window does, without composited layers,
// so the memory figure can also say what wexa holds beyond a window painting alike.
//   static_page_window [--stay] [--no-compositing] FILE.html
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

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
                     std::printf("%s\n", title);
                     std::fflush(stdout);
                     if (!stay) gtk_main_quit();
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
