/*
 * Hands work to programs outside the app: the default handler for a URI, the desktop's file
 * manager over D-Bus, a terminal, or another instance. The first two answer nothing on success and
 * the error text on failure. The other two answer a Result that is nullptr on success, and start
 * their program through a ProcessSpec given to spawn_detached, with each argument a separate
 * string.
 */
#include "platform/desktop.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include <gio/gio.h>

#include "platform/process.h"
#include "shell/io_error.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

// The D-Bus call blocks its thread, so this bounds how long an unresponsive file manager can hold
// up the caller.
constexpr int kFileManagerTimeoutMs = 3000;

// The GError's message, freed.
std::string take_message(GError* error) {
  // The message belongs to the GError, so it is copied before the error is freed. A null error is
  // accepted too.
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}




// Changes only A to Z, whatever the locale; the bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Terminal {
  std::string name;  // as found on the PATH, or $TERMINAL as set
  std::vector<std::string> args;
};

// How each terminal is told its folder; the working folder is set for all of them, for those
// that take no option.
Terminal terminal_for(std::string_view name, const std::string& dir) {
  // A name with no branch below keeps an empty argument list and relies on the working folder
  // alone.
  Terminal t{std::string(name), {}};
  if (name == "gnome-terminal" || name == "xfce4-terminal") t.args = {"--working-directory=" + dir};
  else if (name == "konsole") t.args = {"--workdir", dir};
  else if (name == "kitty") t.args = {"--directory", dir};
  else if (name == "alacritty") t.args = {"--working-directory", dir};
  return t;
}

std::string terminal_list() {
  std::string out;
  for (auto name : kTerminalNames) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// The program $TERMINAL names: an absolute path as it is, a bare name from the PATH. The text is
// never split or handed to a shell.
std::optional<std::filesystem::path> terminal_program(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    std::filesystem::path p(name);
    // A relative path such as "bin/term" gives no program instead of being resolved against the
    // current folder.
    if (p.is_absolute()) return p;
    return std::nullopt;
  }
  return find_program(name);
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return out;
}

std::optional<std::string> launch_default_handler(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  return take_message(error);
}

std::optional<std::string> show_in_file_manager(const std::filesystem::path& path, bool is_folder) {
  const std::string uri = file_uri(path);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return take_message(error);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri.c_str());
  // ShowFolders opens the folder itself, while ShowItems opens the parent with the item selected.
  // g_variant_new uses up the builder and the call takes over the floating tuple, so neither is
  // freed here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      is_folder ? "ShowFolders" : "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kFileManagerTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) return take_message(error);
  // The reply carries nothing that is used; its arrival alone means success.
  g_variant_unref(reply);
  return std::nullopt;
}

Result start_terminal(const std::filesystem::path& folder_path, const std::optional<std::string>& app) {
  const std::string folder = folder_path.native();
  std::vector<Terminal> candidates;
  const std::string_view typed = app ? trim_white_space(*app) : std::string_view();
  // A blank name counts as no name. $TERMINAL is then tried first, with no folder option since its
  // syntax is unknown, followed by the known terminals in list order.
  if (typed.empty()) {
    if (const char* env = std::getenv("TERMINAL"); env != nullptr && *env != '\0') candidates.push_back({env, {}});
    for (auto name : kTerminalNames) candidates.push_back(terminal_for(name, folder));
  } else {
    const std::string wanted = ascii_lower(typed);
    bool known = false;
    // The typed name is already lower case, so "Konsole" matches "konsole". A name outside the
    // list is refused before anything is started.
    for (auto name : kTerminalNames) known |= name == wanted;
    if (!known)
      return fail("\"" + std::string(typed) + "\" is not a terminal Wexa can open. Use one of: " + terminal_list() +
                  ".");
    candidates.push_back(terminal_for(wanted, folder));
  }

  // Holds only the latest failure: if three candidates fail, the final message names the third.
  std::string last;
  for (const auto& candidate : candidates) {
    auto program = terminal_program(candidate.name);
    if (!program) {
      last = candidate.name + ": " + system_error_text(ENOENT);
      continue;
    }
    ProcessSpec spec;
    spec.program = *program;
    spec.args = candidate.args;
    spec.cwd = folder_path;
    auto started = spawn_detached(spec);
    // The first candidate that starts ends the search, so at most one terminal is opened.
    if (started) return nullptr;
    last = candidate.name + ": " + started.error().text;
  }
  return fail("could not open a terminal (" + last + ")");
}

Result start_new_instance(const std::filesystem::path& program, std::vector<std::string> args) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = std::move(args);
  // The folder this window was started with must not override the one asked for, nor open in
  // a window that was asked to start empty.
  spec.unset_env.push_back("WEXA_OPEN_VAULT");
  auto started = spawn_detached(spec);
  if (!started) return fail("Could not open another Wexa: " + started.error().text);
  return nullptr;
}

}  // namespace wexa
