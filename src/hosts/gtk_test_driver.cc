// Test build only. Lines in:
//   {"id":1,"js":"<body of an async function run in the page's own world>"}
//   {"id":2,"native":"window"}                      -> {visible, mapped, width, height, zoom, decorated, x, y,
//                                                       outer: {x, y, width, height}, frame: {left, top, right, bottom}}
//       decorated: the system title bar is shown; outer: the X window on the screen, frame and all;
//       frame: what GTK draws around the page (the resize edges, or the shadow); icon: the theme
//       icon's name, null for the drawn mark.
//   {"id":9,"native":"pointer-drag","from":[X,Y],"to":[X,Y]}   the real pointer pressed, moved and
//       released at screen points (XTest), as a user's drag (or click); answered once the server has them
//   {"id":12,"native":"type","text":"<text>","gapMs":N}   the real keyboard (XTest) types the text
//       into the focused window one key every N ms (default 40; Shift held for the characters that
//       need it, "\n" as Return); answered once the last key is released
//   {"id":13,"native":"keys","keys":["Tab","ctrl+End","shift+Tab"],"gapMs":N}   the real keyboard
//       presses each named key (an X key name, after any ctrl+, shift+ and alt+) one every N ms;
//       answered once the last key is released
//   {"id":14,"native":"click","at":[X,Y],"button":B,"count":N}   the real pointer clicks button B
//       (1 left, 3 right) N times at a screen point, as a double or triple click when N > 1
//   {"id":10,"native":"clipboard","text":"<text>","html":"<markup>"}   the desktop clipboard holds
//       the text (and, with html, that markup as text/html), as copied in another program
//   {"id":15,"native":"snapshot","path":"<file.png>"}   the page as the window shows it, saved as PNG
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/keysym.h>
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
  bool ctrl = false;
  bool alt = false;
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
  const KeyCode ctrl = XKeysymToKeycode(t->x, XK_Control_L);
  const KeyCode alt = XKeysymToKeycode(t->x, XK_Alt_L);
  if (k.ctrl) XTestFakeKeyEvent(t->x, ctrl, True, CurrentTime);
  if (k.alt) XTestFakeKeyEvent(t->x, alt, True, CurrentTime);
  if (k.shift) XTestFakeKeyEvent(t->x, shift, True, CurrentTime);
  XTestFakeKeyEvent(t->x, k.code, True, CurrentTime);
  XTestFakeKeyEvent(t->x, k.code, False, CurrentTime);
  if (k.shift) XTestFakeKeyEvent(t->x, shift, False, CurrentTime);
  if (k.alt) XTestFakeKeyEvent(t->x, alt, False, CurrentTime);
  if (k.ctrl) XTestFakeKeyEvent(t->x, ctrl, False, CurrentTime);
  XSync(t->x, False);
  return G_SOURCE_CONTINUE;
}

void start_typing(MainWindow& w, Typing* t, int gap_ms) {
  GtkWidget* win = GTK_WIDGET(w.window());
  // Keys go to the window that has the input focus; no window manager gives it under Xvfb.
  if (GdkWindow* gw = gtk_widget_get_window(win)) XSetInputFocus(t->x, GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
  g_timeout_add(static_cast<guint>(std::max(1, gap_ms)), type_next_key, t);
}

Display* x_display(MainWindow& w) { return GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(GTK_WIDGET(w.window()))); }

void type_text(MainWindow& w, const json& id, const std::string& text, int gap_ms) {
  Display* x = x_display(w);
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
  start_typing(w, t, gap_ms);
}

// Named keys with their modifiers: "ctrl+End", "shift+Tab", "Escape".
void press_keys(MainWindow& w, const json& id, const json& names, int gap_ms) {
  Display* x = x_display(w);
  auto* t = new Typing{x, {}, 0, id};
  for (const json& name : names) {
    std::string rest = name.is_string() ? name.get<std::string>() : "";
    TypedKey k{0, false};
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size(); rest.erase(0, plus + 1)) {
      const std::string mod = rest.substr(0, plus);
      if (mod == "ctrl") k.ctrl = true;
      else if (mod == "shift") k.shift = true;
      else if (mod == "alt") k.alt = true;
    }
    const KeySym sym = XStringToKeysym(rest.c_str());
    k.code = sym == NoSymbol ? 0 : XKeysymToKeycode(x, sym);
    if (k.code == 0) {
      write_line({{"id", id}, {"err", "no key is named " + rest}});
      delete t;
      return;
    }
    t->keys.push_back(k);
  }
  start_typing(w, t, gap_ms);
}

struct Snapshot {
  json id;
  std::string path;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer raw) {
  auto* s = static_cast<Snapshot*>(raw);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface == nullptr) {
    write_line({{"id", s->id}, {"err", error ? error->message : "no snapshot"}});
    if (error) g_error_free(error);
  } else {
    const cairo_status_t wrote = cairo_surface_write_to_png(surface, s->path.c_str());
    cairo_surface_destroy(surface);
    if (wrote == CAIRO_STATUS_SUCCESS) write_line({{"id", s->id}, {"ok", nullptr}});
    else write_line({{"id", s->id}, {"err", cairo_status_to_string(wrote)}});
  }
  delete s;
}

// What the clipboard offers, as another program copied it: text, and markup when given.
struct Copied {
  std::string text;
  std::string html;
};

void give_copied(GtkClipboard*, GtkSelectionData* data, guint info, gpointer raw) {
  const auto& c = *static_cast<Copied*>(raw);
  if (info == 1)
    gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(c.html.data()), static_cast<gint>(c.html.size()));
  else
    gtk_selection_data_set_text(data, c.text.c_str(), static_cast<gint>(c.text.size()));
}

void set_clipboard(const std::string& text, const std::string& html) {
  GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (html.empty()) {
    gtk_clipboard_set_text(board, text.c_str(), static_cast<gint>(text.size()));
    return;
  }
  static const GtkTargetEntry targets[] = {
      {const_cast<gchar*>("text/html"), 0, 1},
      {const_cast<gchar*>("UTF8_STRING"), 0, 2},
      {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 2},
      {const_cast<gchar*>("text/plain"), 0, 2},
  };
  gtk_clipboard_set_with_data(board, targets, G_N_ELEMENTS(targets), give_copied,
                              [](GtkClipboard*, gpointer raw) { delete static_cast<Copied*>(raw); },
                              new Copied{text, html});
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
    type_text(w, id, order.value("text", ""), order.value("gapMs", 40));
  } else if (native == "keys") {
    press_keys(w, id, order.value("keys", json::array()), order.value("gapMs", 40));
  } else if (native == "click") {
    Display* x = x_display(w);
    const int px = order.contains("at") ? order["at"].at(0).get<int>() : 0;
    const int py = order.contains("at") ? order["at"].at(1).get<int>() : 0;
    const unsigned button = static_cast<unsigned>(std::clamp(order.value("button", 1), 1, 5));
    XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
    // Well inside the double-click time, as a quick hand clicks.
    for (int n = std::clamp(order.value("count", 1), 1, 3); n > 0; --n) {
      XTestFakeButtonEvent(x, button, True, 20);
      XTestFakeButtonEvent(x, button, False, 20);
    }
    XSync(x, False);
    write_line({{"id", id}, {"ok", nullptr}});
  } else if (native == "snapshot") {
    webkit_web_view_get_snapshot(w.view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot,
                                 new Snapshot{id, order.value("path", "")});
  } else if (native == "clipboard") {
    set_clipboard(order.value("text", ""), order.value("html", ""));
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
