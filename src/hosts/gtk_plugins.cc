/*
 * Carries out the page's shell operations by matching each name in one if-chain, then acting on
 * the GTK window, the clipboard or a native dialog. Window operations answer before the call
 * returns, while the file dialog and the clipboard answer from GTK callbacks, so those paths keep
 * a heap copy of the reply and free it once used. Arguments come from the page as untyped JSON and
 * are checked here before they reach GTK. Operations that end the window reply first and destroy
 * it from an idle callback.
 */
#include "hosts/gtk_plugins.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "hosts/picked_folder.h"
#include "hosts/image_shrink.h"
#include "hosts/web_get.h"
#include "shell/args.h"

namespace wexa {
namespace {

// Done once the reply has gone out, so the page still hears its answer.
void later(std::function<void()> fn) {
  // The main loop owns this copy. It runs once and is deleted by the source's destroy notify, so
  // whatever the function captures must still be alive when the loop next goes idle.
  auto* job = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Takes one colour channel, an integer from 0 to 255. A fraction such as 12.0 is refused too,
// because JSON stores it as a float.
std::optional<std::uint8_t> channel(const json& v) {
  if (!v.is_number_integer() && !v.is_number_unsigned()) return std::nullopt;
  auto n = v.get<std::int64_t>();
  // An unsigned value too large for int64 wraps to a negative number above, so this check refuses
  // it as well.
  if (n < 0 || n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(n);
}

// What a dialog needs to answer after open_dialog has returned. It is created there and deleted in
// on_dialog_response.
struct DialogJob {
  Dispatcher::Reply reply;
  bool multiple;
};

// Ends the dialog's life: it answers once, then frees the job and the reference that
// gtk_file_chooser_native_new handed out. Any response other than accept answers null, which the
// page can tell apart from an error.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer raw) {
  auto* job = static_cast<DialogJob*>(raw);
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    json paths = json::array();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      std::string path = static_cast<char*>(f->data);
      // Comes before the reply, so the path is already registered when the page acts on the
      // answer.
      allow_picked_path(path);
      paths.push_back(path);
      g_free(f->data);
    }
    // Frees only the list's nodes; the strings were freed one by one in the loop.
    g_slist_free(files);
    // The shape follows the request, not the number of files: one pick gives ["/a"] with multiple
    // set and "/a" without. An accept that yields no local path stays null.
    if (!paths.empty()) answer = job->multiple ? paths : paths[0];
  }
  job->reply(answer);
  delete job;
  g_object_unref(dialog);
}

}  // namespace

// Shows the dialog and returns at once; the answer comes from on_dialog_response. Options of the
// wrong type are treated as absent, not refused.
void GtkPlugins::open_dialog(const json& options, const Dispatcher::Reply& reply) {
  auto flag = [&](const char* key) { return options.contains(key) && options[key].is_boolean() && options[key].get<bool>(); };
  bool directory = flag("directory");
  bool multiple = flag("multiple");
  std::string title = options.contains("title") && options["title"].is_string() ? options["title"].get<std::string>()
                      : directory ? "Open folder" : "Open file";
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), window_.window(), directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
    std::string start = options["defaultPath"];
    std::error_code ec;
    // A folder is opened so that its contents show, while any other path is selected as a file.
    // With the error code passed, a path that cannot be examined counts as not a folder instead of
    // throwing.
    if (std::filesystem::is_directory(start, ec)) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.c_str());
    else gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), start.c_str());
  }
  // Filters match file names, so they are left out when a folder is picked.
  if (!directory && options.contains("filters") && options["filters"].is_array()) {
    for (const auto& f : options["filters"]) {
      if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      // Not json::value, which throws on a name that is not a string.
      const std::string name = f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : "Files";
      gtk_file_filter_set_name(filter, name.c_str());
      // Extensions come without the dot: "png" becomes the pattern "*.png".
      for (const auto& ext : f["extensions"])
        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      // The chooser takes over the filter's floating reference, so there is nothing to release
      // here.
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The reply is copied because the caller's reference may be gone by the time the user responds.
  auto* job = new DialogJob{reply, multiple};
  g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The clipboard's own markup, as the program that copied it wrote it: UTF-8, or UTF-16 after a
// byte-order mark (as some browsers put it there).
void on_markup(GtkClipboard*, GtkSelectionData* data, gpointer raw) {
  // Takes over the copy made in call(), so each return below frees it.
  std::unique_ptr<Dispatcher::Reply> reply(static_cast<Dispatcher::Reply*>(raw));
  // GTK reports a negative length when the clipboard has no such format; that and an empty answer
  // both give null.
  const gint length = data ? gtk_selection_data_get_length(data) : -1;
  if (length <= 0) {
    (*reply)(nullptr);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
  std::string markup(bytes, static_cast<std::size_t>(length));
  // The mark decides the byte order: FF FE 3C 00 is little-endian and converts to "<". The two
  // mark bytes are skipped in the conversion.
  const bool utf16le = markup.size() >= 2 && markup[0] == '\xff' && markup[1] == '\xfe';
  const bool utf16be = markup.size() >= 2 && markup[0] == '\xfe' && markup[1] == '\xff';
  if (utf16le || utf16be) {
    gchar* converted = g_convert(markup.data() + 2, static_cast<gssize>(markup.size() - 2), "UTF-8",
                                 utf16le ? "UTF-16LE" : "UTF-16BE", nullptr, nullptr, nullptr);
    markup = converted ? converted : "";
    g_free(converted);
  }
  // The reply travels as JSON text, which must be UTF-8, so markup in another encoding is answered
  // with null.
  if (!g_utf8_validate(markup.data(), static_cast<gssize>(markup.size()), nullptr)) {
    (*reply)(nullptr);
    return;
  }
  (*reply)(markup);
}

// Returns true when the name is known, even if the arguments were refused and the reply is an
// error. False means the reply was not used, leaving the caller to answer.
bool GtkPlugins::call(std::string_view name, const json& args, App&, const Dispatcher::Reply& reply) {
  GtkWindow* win = window_.window();
  auto bool_arg = [&](std::string_view op) -> std::expected<bool, std::string> {
    const ArgSpec spec[] = {{"value", ArgKind::Bool}};
    auto decoded = decode_args(op, args, spec);
    if (!decoded) return std::unexpected(decoded.error());
    return decoded->flag("value");
  };
  auto done = [&] { reply(nullptr); };

  if (name == "plugin:app|version") reply(WEXA_VERSION);
  else if (name == "plugin:clipboard|allow_read") {
    window_.allow_clipboard_read();
    done();
  } else if (name == "plugin:clipboard|pasted_markup") {
    // Only for the paste the writer just made: the page cannot read the clipboard at will.
    if (!window_.take_paste_grant()) reply(nullptr);
    else
      gtk_clipboard_request_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern_static_string("text/html"),
                                     on_markup, new Dispatcher::Reply(reply));
  }
  else if (name == "plugin:http|get") answer_web_get(args, reply);  // off the main loop
  else if (name == "plugin:image|shrink") answer_image_shrink(args, reply);  // off the main loop too
  else if (name == "plugin:updater|check") answer_updater_check(reply);  // off the main loop
  else if (name == "plugin:dialog|open") {
    json options = args.contains("options") && args["options"].is_object() ? args["options"] : json::object();
    open_dialog(options, reply);
  } else if (name == "plugin:process|restart") {
    // main reads this after the loop has ended and then executes the program again, so it is set
    // before the window is destroyed.
    restart_ = true;
    done();
    later([this] { window_.destroy(); });
  } else if (name == "plugin:window|show") {
    gtk_widget_show(GTK_WIDGET(win));
    done();
  } else if (name == "plugin:window|set_focus") {
    gtk_window_present(win);
    done();
  } else if (name == "plugin:window|minimize") {
    gtk_window_iconify(win);
    done();
  } else if (name == "plugin:window|maximize") {
    gtk_window_maximize(win);
    done();
  } else if (name == "plugin:window|unmaximize") {
    gtk_window_unmaximize(win);
    done();
  } else if (name == "plugin:window|toggle_maximize" || name == "plugin:window|internal_toggle_maximize") {
    if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
    else gtk_window_maximize(win);
    done();
  } else if (name == "plugin:window|is_maximized") {
    reply(static_cast<bool>(gtk_window_is_maximized(win)));
  } else if (name == "plugin:window|is_fullscreen") {
    reply(window_.is_fullscreen());
  } else if (name == "plugin:window|set_fullscreen") {
    auto on = bool_arg(name);
    if (!on) return reply(fail(on.error())), true;
    if (*on) gtk_window_fullscreen(win);
    else gtk_window_unfullscreen(win);
    done();
  } else if (name == "plugin:window|set_decorations") {
    auto on = bool_arg(name);
    if (!on) return reply(fail(on.error())), true;
    window_.show_system_title_bar(*on);
    done();
  } else if (name == "plugin:window|set_background_color") {
    // Each channel is checked before the window is touched, so a bad one changes nothing. [10, 20,
    // 30] keeps the preset alpha of 255, and [10, 20, 300] is refused.
    const json* v = args.contains("value") ? &args["value"] : nullptr;
    if (v == nullptr || !v->is_array() || v->size() < 3 || v->size() > 4)
      return reply(fail("set_background_color needs `value` as [red, green, blue] or [red, green, blue, alpha]")), true;
    std::uint8_t c[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v->size(); ++i) {
      auto n = channel((*v)[i]);
      if (!n) return reply(fail("set_background_color needs channels from 0 to 255")), true;
      c[i] = *n;
    }
    window_.set_background(c[0], c[1], c[2], c[3]);
    done();
  } else if (name == "plugin:window|start_dragging") {
    window_.start_dragging();
    done();
  } else if (name == "plugin:window|close") {
    // As the window manager's close button: the page hears close-requested and decides.
    gtk_window_close(win);
    done();
  } else if (name == "plugin:window|destroy") {
    // Answered before the destroy is queued, because view_gone() makes the bridge drop later
    // answers.
    done();
    later([this] { window_.destroy(); });
  } else if (name == "plugin:webview|set_zoom") {
    // The finite check comes before the range because NaN would pass both comparisons. The bounds
    // 0.1 and 10 are themselves accepted.
    const json* v = args.contains("value") ? &args["value"] : nullptr;
    if (v == nullptr || !v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0.1 ||
        v->get<double>() > 10)
      return reply(fail("set_zoom needs `value`, a zoom factor from 0.1 to 10")), true;
    window_.set_zoom(v->get<double>());
    done();
  } else {
    return false;
  }
  return true;
}

}  // namespace wexa
