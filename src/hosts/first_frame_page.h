#pragma once
// The app's page as a host serves it: with the answers its first frame would otherwise wait a
// round trip for placed in the page itself, so the window can show it as soon as it has loaded.
#include <string>
#include <string_view>

#include "context/asset_server.h"
#include "shell/dispatcher.h"

namespace wexa {

/// The commands whose answers go into the page: the preferences and the start-up folder.
inline constexpr std::string_view kFirstFrameCommands[] = {"prefs_get", "startup_vault"};

/// `answers` ({"<command>": {"ok": ..} or {"err": ".."}}) as a JSON data block the page reads
/// and never runs, placed before the page's `</head>` (or at its start when it has none). Every
/// `<`, `>` and `&` inside is written as a JSON escape, so no stored text can end the block.
std::string with_served_answers(std::string_view page, const ordered_json& answers);

/// The app's page (`served`, from the asset server) with the answers of kFirstFrameCommands as
/// `dispatcher` gives them now; any other asset as it is. The caller holds whatever keeps the
/// host's in-place commands one at a time.
void place_first_frame_answers(ServedAsset& served, Dispatcher& dispatcher);

}  // namespace wexa
