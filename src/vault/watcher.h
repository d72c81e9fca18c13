#pragma once
// The vault watch: one process-wide slot holding at most one running watch of the open
// vault. Changes that other programs make below it reach the UI as `vault-changed` events.
#include <filesystem>
#include <string_view>

#include "platform/inotify_watcher.h"
#include "shell/app.h"
#include "shell/result.h"
#include "vault/change_batching.h"

namespace wexa {

/// Starts watching `vault` (inside the open project); null. The same folder again, however
/// it is spelled, keeps the running watch; another folder replaces it.
Result watch_vault(std::string_view vault, App& app);

/// Stops the running watch, if any, dropping changes still waiting; null.
Result unwatch_vault();

/// Whether a change at `path` concerns the user. Names are tested without regard to case;
/// the rule for names of four digits (an editor's probe file) holds for files only.
bool is_watchable_path(std::string_view root_key, const std::filesystem::path& path, bool is_dir);

/// Whether a folder gets a watch at all: none inside folders whose events the filter drops
/// whatever their names (dot-named ones except `.wexa` at the root, skipped_folder_names).
bool is_watched_folder(std::string_view root_key, const std::filesystem::path& folder);

/// Turns one watcher event into records for the batching thread, in the order of its paths.
void on_vault_fs_event(VaultEventChannel& events, std::string_view root_key, const FsEvent& event);

}  // namespace wexa
