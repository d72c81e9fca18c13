#pragma once
// The desktop commands: what the UI hands to other programs, checked against the open project
// and the grants before the platform starts anything.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The open_url command: the checked http(s) address to the default browser; null, the
/// check's sentence, or "Wexa could not open your browser.".
Result open_url(std::string_view url);

/// The reveal_in_explorer command: an entry of the open project shown in the file manager, else
/// its folder opened with the default handler; null, the gate's sentences, or the system's text
/// when nothing could be opened.
Result reveal_in_explorer(std::string_view path);

/// The open_terminal command: a terminal in `dir`, a folder of the open project ("not a
/// directory" for anything else); the terminal choice as start_terminal makes it.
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
