// Test build only. Lines in:
//   {"id":1,"js":"<body of an async function run in the page's own world>"}
//   {"id":2,"native":"window"}                      -> {visible, mapped, width, height, zoom, decorated, x, y,
//                                                       outer: {x, y, width, height}, frame: {left, top, right, bottom}}
//       decorated: the system title bar is shown; outer: the X window on the screen, frame and all;
//       frame: what GTK draws around the page (the resize edges, or the shadow); icon: the theme
//       icon's name, null for the drawn mark.
//   {"id":9,"native":"pointer-drag","from":[X,Y],"to":[X,Y]}   the real pointer pressed, moved and
//       released at screen points (XTest), as a user's drag (or click); answered once the server has them
//   {"id":12,"native":"type","text":"<text>"}     the real keyboard (XTest) types the text into the
//       focused window one key every 40 ms, "\n" as Return; answered once the last key is released
//   {"id":10,"native":"clipboard","text":"<text>"}   the desktop clipboard holds the text, as copied
//       in another program
//   {"id":11,"native":"draws"}                       -> [epoch ms, ...] the ends of the page view's first
//       draws into the shown window, as GTK put them on the screen (what the start-up figure reads)
//   {"id":3,"native":"resize","width":W,"height":H}
//   {"id":6,"native":"move","x":X,"y":Y}
//   {"id":4,"native":"close"}                       as the window manager's close button
//   {"id":5,"native":"ctrl-wheel","steps":N}        N wheel turns with Ctrl held (negative: down)
//   {"id":7,"native":"file-drag","phase":"over","x":X,"y":Y}   a file drag from outside at widget X, Y
//   {"id":8,"native":"file-drop","uris":"<text/uri-list>","x":X,"y":Y}   its drop there
// The two file orders enter where the view's drag signals do: Xvfb has no other program to drag
// from, so the XDND exchange itself is GTK's and untested here.
// Lines out: {"id":..,"ok":..} / {"id":..,"err":".."}, and {"event":"loaded"} after the first page load.
// Orders wait until the first page has loaded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "hosts/gtk_driver.h"
#include "shell/result.h"

namespace wexa {
namespace {

constexpr std::size_t kDrawsKept = 8;

struct Driver {
  MainWindow* window;
  bool loaded = false;
  std::vector<double> draws;
  std::deque<json> waiting;
  std::string partial;
};

void write_line(const json& line) {
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void on_js_done(GObject* source, GAsyncResult* result, gpointer raw) {
  auto* id = static_cast<json*>(raw);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    write_line({{"id", *id}, {"err", error ? error->message : "no result"}});
    if (error) g_error_free(error);
  } else {
    json ok = nullptr;
    if (!jsc_value_is_undefined(value)) {
      gchar* text = jsc_value_to_json(value, 0);
      if (text) ok = json::parse(text, nullptr, false);
      g_free(text);
    }
    write_line({{"id", *id}, {"ok", ok}});
    g_object_unref(value);
  }
  delete id;
}

// One key of a typed text: its key code and whether Shift makes the character.
struct TypedKey {
  KeyCode code;
  bool shift;
};

struct Typing {
  Display* x;
  std::vector<TypedKey> keys;
  std::size_t next = 0;
  json id;
};

// A person types a key at a time, and the page sees each key's state before the next one.
gboolean type_next_key(gpointer raw) {
  auto* t = static_cast<Typing*>(raw);
  if (t->next == t->keys.size()) {
    write_line({{"id", t->id}, {"ok", nullptr}});
    delete t;
    return G_SOURCE_REMOVE;
  }
  const TypedKey k = t->keys[t->next++];
  const KeyCode shift = XKeysymToKeycode(t->x, XK_Shift_L);
  if (k.shift) XTestFakeKeyEvent(t->x, shift, True, CurrentTime);
  XTestFakeKeyEvent(t->x, k.code, True, CurrentTime);
  XTestFakeKeyEvent(t->x, k.code, False, CurrentTime);
  if (k.shift) XTestFakeKeyEvent(t->x, shift, False, CurrentTime);
  XSync(t->x, False);
  return G_SOURCE_CONTINUE;
}

void type_text(MainWindow& w, const json& id, const std::string& text) {
  GtkWidget* win = GTK_WIDGET(w.window());
  Display* x = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(win));
  auto* t = new Typing{x, {}, 0, id};
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar ch = g_utf8_get_char(p);
    const KeySym sym = ch == '\n' ? XK_Return : gdk_unicode_to_keyval(ch);
    const KeyCode code = XKeysymToKeycode(x, sym);
    if (code == 0) {
      write_line({{"id", id}, {"err", "no key types that character"}});
      delete t;
      return;
    }
    t->keys.push_back({code, XkbKeycodeToKeysym(x, code, 0, 0) != sym});
  }
  // Keys go to the window that has the input focus; no window manager gives it under Xvfb.
  if (GdkWindow* gw = gtk_widget_get_window(win)) XSetInputFocus(x, GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
  g_timeout_add(40, type_next_key, t);
}

void run(Driver& d, const json& order) {
  json id = order.value("id", json());
  MainWindow& w = *d.window;
  if (order.contains("js") && order["js"].is_string()) {
    std::string body = order["js"];
    webkit_web_view_call_async_javascript_function(w.view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_js_done, new json(id));
    return;
  }
  std::string native = order.value("native", "");
  GtkWindow* win = w.window();
  if (native == "window") {
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(win, &width, &height);
    gtk_window_get_position(win, &x, &y);
    json outer = nullptr, frame = nullptr, icon = nullptr;
    if (const char* name = gtk_window_get_icon_name(win)) icon = name;
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(win)); gw != nullptr && gtk_widget_get_mapped(GTK_WIDGET(win))) {
      int ox = 0, oy = 0;
      gdk_window_get_origin(gw, &ox, &oy);
      const int ow = gdk_window_get_width(gw), oh = gdk_window_get_height(gw);
      GtkAllocation page;
      gtk_widget_get_allocation(GTK_WIDGET(w.view()), &page);
      outer = {{"x", ox}, {"y", oy}, {"width", ow}, {"height", oh}};
      frame = {{"left", page.x}, {"top", page.y}, {"right", ow - page.x - page.width}, {"bottom", oh - page.y - page.height}};
    }
    write_line({{"id", id},
                {"ok",
                 {{"visible", static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(win)))},
                  {"mapped", static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(win)))},
                  {"width", width},
                  {"height", height},
                  {"zoom", webkit_web_view_get_zoom_level(w.view())},
                  {"decorated", w.system_title_bar_shown()},
                  {"x", x},
                  {"y", y},
                  {"icon", icon},
                  {"outer", outer},
                  {"frame", frame}}}});
  } else if (native == "draws") {
    write_line({{"id", id}, {"ok", d.draws}});
  } else if (native == "resize") {
    gtk_window_resize(win, order.value("width", 1), order.value("height", 1));
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "move") {
    gtk_window_move(win, order.value("x", 0), order.value("y", 0));
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "ctrl-wheel") {
    // Wheel turns with Ctrl held, as the user would zoom a browser; answered once they settled.
    int steps = order.value("steps", 1);
    GtkWidget* view = GTK_WIDGET(w.view());
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    for (int i = 0; i < std::abs(steps); ++i) {
      GdkEvent* ev = gdk_event_new(GDK_SCROLL);
      ev->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
      ev->scroll.send_event = TRUE;
      ev->scroll.time = GDK_CURRENT_TIME;
      ev->scroll.x = 200;
      ev->scroll.y = 200;
      ev->scroll.state = GDK_CONTROL_MASK;
      ev->scroll.direction = steps > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
      gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
      gtk_widget_event(view, ev);
      gdk_event_free(ev);
    }
    auto* later = new json(id);
    g_timeout_add(300, [](gpointer p) -> gboolean {
      write_line({{"id", *static_cast<json*>(p)}, {"ok", nullptr}});
      delete static_cast<json*>(p);
      return G_SOURCE_REMOVE;
    }, later);
  } else if (native == "file-drag") {
    w.drag_at(order.value("phase", "over"), order.value("x", 0), order.value("y", 0));
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "file-drop") {
    bool taken = w.drop_uri_list(order.value("uris", ""), order.value("x", 0), order.value("y", 0));
    write_line({{"id", id}, {"ok", taken}});
  } else if (native == "pointer-drag") {
    auto point = [&](const char* key, int i) { return order.contains(key) ? order[key].at(i).get<int>() : 0; };
    Display* x = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(GTK_WIDGET(win)));
    XTestFakeMotionEvent(x, -1, point("from", 0), point("from", 1), CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    // In steps, as a hand moves: a resize follows the motion it is shown.
    for (int step = 1; step <= 10; ++step)
      XTestFakeMotionEvent(x, -1, point("from", 0) + (point("to", 0) - point("from", 0)) * step / 10,
                           point("from", 1) + (point("to", 1) - point("from", 1)) * step / 10, 10);
    XTestFakeButtonEvent(x, 1, False, 10);
    XSync(x, False);
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "type") {
    type_text(w, id, order.value("text", ""));
  } else if (native == "clipboard") {
    const std::string text = order.value("text", "");
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "close") {
    gtk_window_close(win);
    write_line({{"id", id}, {"ok", nullptr}});
  } else {
    write_line({{"id", id}, {"err", "unknown order"}});
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer raw) {
  auto& d = *static_cast<Driver*>(raw);
  char buf[4096];
  ssize_t n = (condition & G_IO_IN) ? ::read(g_io_channel_unix_get_fd(channel), buf, sizeof buf) : 0;
  if (n <= 0) return G_SOURCE_REMOVE;  // input closed: no more orders, the program runs on
  d.partial.append(buf, static_cast<std::size_t>(n));
  std::size_t nl;
  while ((nl = d.partial.find('\n')) != std::string::npos) {
    json order = json::parse(d.partial.substr(0, nl), nullptr, false);
    d.partial.erase(0, nl + 1);
    if (!order.is_object()) continue;
    if (d.loaded) run(d, order);
    else d.waiting.push_back(std::move(order));
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_drawn(GtkWidget*, cairo_t*, gpointer raw) {
  auto& d = *static_cast<Driver*>(raw);
  if (d.draws.size() < kDrawsKept) d.draws.push_back(static_cast<double>(g_get_real_time()) / 1000.0);
  return FALSE;
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer raw) {
  auto& d = *static_cast<Driver*>(raw);
  if (event != WEBKIT_LOAD_FINISHED || d.loaded) return;
  d.loaded = true;
  write_line({{"event", "loaded"}});
  while (!d.waiting.empty()) {
    run(d, d.waiting.front());
    d.waiting.pop_front();
  }
}

}  // namespace

void attach_test_driver(MainWindow& window) {
  auto* d = new Driver{&window};  // lives as long as the program
  GIOChannel* in = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, d);
  g_io_channel_unref(in);
  g_signal_connect(window.view(), "load-changed", G_CALLBACK(on_load), d);
  g_signal_connect_after(window.view(), "draw", G_CALLBACK(on_drawn), d);
}

}  // namespace wexa
