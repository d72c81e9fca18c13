#pragma once
// Programs a repository's own configuration names. A copied folder or an archive carries its
// `.git/config`, so the git runs the app makes on its own (status, conflict state, the remote
// indicator) must start none of them: only what the user asks for runs git as their git would.
#include <filesystem>

#include "git/runner.h"

namespace wexa {

/// The `-c` options that keep an unasked run from starting a program of the local configuration:
/// the file-system monitor and every hook off, and every filter driver the local configuration defines emptied
/// (git runs no filter whose command is empty).
GitArgs unasked_run_config(const std::filesystem::path& root);

/// Whether the local configuration names a program a fetch could start: an SSH command, a
/// proxy command, a credential helper, an upload-pack command, or a filter or merge driver.
bool local_config_names_fetch_programs(const std::filesystem::path& root);

}  // namespace wexa
