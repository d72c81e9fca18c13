#pragma once
// Checks that a command-line tool (the site's package manager, say) runs, and words why not.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

/// Runs `<tool> --version` found on the search path (stdout discarded, stderr kept). Nothing
/// when it exits 0; else one of four sentences: not found on PATH, could not run, installed but
/// did not start (the first stderr line), or `<tool> --version` failed (also when the time limit
/// ends it). A name that is empty, holds '/' or starts with '-' is never run.
std::optional<std::string> probe_tool(std::string_view tool,
                                      std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace wexa
