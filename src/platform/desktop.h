#pragma once
// Handing work to the desktop: an address to its default handler, an entry to the file manager,
// a terminal in a folder, a second Wexa window. Each starts the other program and returns at
// once. Paths here are already checked by the caller; nothing here knows the open project.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// The file:// URI of an absolute path.
std::string file_uri(const std::filesystem::path& path);

/// Starts the default handler of `uri` (a web address or a file:// URI); the system's text when
/// none could be started.
std::optional<std::string> launch_default_handler(const std::string& uri);

/// Asks the file manager on the session bus (FileManager1) to show the entry: the item selected
/// in its folder, or the folder itself; the bus's text when it cannot.
std::optional<std::string> show_in_file_manager(const std::filesystem::path& path, bool is_folder);

/// The terminals start_terminal knows by name, in the order they are tried.
inline constexpr std::string_view kTerminalNames[] = {"x-terminal-emulator", "gnome-terminal", "konsole",
                                                       "xfce4-terminal",      "kitty",          "alacritty",
                                                       "xterm"};

/// A terminal with its working folder at `folder`. `app` picks one of kTerminalNames (trimmed,
/// ASCII case ignored); none or blank tries $TERMINAL and then each name in order until one
/// starts. null, "\"<app>\" is not a terminal Wexa can open. Use one of: …", or "could not open
/// a terminal (<last name>: <system text>)".
Result start_terminal(const std::filesystem::path& folder, const std::optional<std::string>& app);

/// `program` started with `args`, on its own and without WEXA_OPEN_VAULT; null or "Could not
/// open another Wexa: " and the system's text.
Result start_new_instance(const std::filesystem::path& program, std::vector<std::string> args);

}  // namespace wexa
