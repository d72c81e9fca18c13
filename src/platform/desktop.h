#pragma once
// Handing work to the desktop: a web page to the browser, an entry to the file manager, a
// terminal in a folder, a second Wexa window. Each starts the other program and returns at once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The open_url command: the checked http(s) address to the default browser; null, the
/// check's sentence, or "Wexa could not open your browser.".
Result open_url(std::string_view url);

/// The reveal_in_explorer command: an entry of the open project shown in the file manager
/// (FileManager1 over the session bus: the item selected in its folder, or the folder itself),
/// else its folder opened with the default handler; null, the gate's sentences, or the
/// system's text when nothing could be opened.
Result reveal_in_explorer(std::string_view path);

/// The terminals open_terminal knows by name, in the order they are tried.
inline constexpr std::string_view kTerminalNames[] = {"x-terminal-emulator", "gnome-terminal", "konsole",
                                                       "xfce4-terminal",      "kitty",          "alacritty",
                                                       "xterm"};

/// The open_terminal command: a terminal with its working folder at `dir` (a folder of the
/// open project). `app` picks one of kTerminalNames (trimmed, ASCII case ignored); none or
/// blank tries $TERMINAL and then each name in order until one starts.
Result open_terminal(std::string_view dir, const std::optional<std::string>& app);

/// The open_new_instance command: `program` started again with --new-window, and with
/// --vault and `vault` as sent when it names a granted folder. null, the system's text when
/// the program is not there, "Wexa can only open a folder you picked.", or "Could not open
/// another Wexa: " and the system's text.
Result open_new_instance(const std::filesystem::path& program, const std::optional<std::string>& vault);

/// The can_self_update command: false. A Linux build is installed by the system's packages
/// and cannot replace itself; the UI offers the download page instead.
Result can_self_update();

}  // namespace wexa
