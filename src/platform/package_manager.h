#pragma once
// How every package-manager child is described: the exact allowlist, the program from the
// login shell's PATH, CI=true and the environment of AI coding tools removed.
#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace wexa {

/// The variables that AI coding tools set; no package-manager child inherits them.
inline constexpr std::array<std::string_view, 21> agent_env_names = {
    "AGENT",           "AI_AGENT",          "AIDER_API_KEY",     "AMP_CURRENT_THREAD_ID", "ANTIGRAVITY_AGENT",
    "ANTIGRAVITY_PROJECT_ID", "AUGMENT_AGENT", "CLAUDECODE",      "CODEIUM_EDITOR_APP_ROOT", "CODEX_THREAD_ID",
    "CRUSH",           "CURSOR_TRACE_ID",   "GEMINI_CLI",        "OPENCODE",              "OPENCODE_APP_INFO",
    "OPENCODE_BIN_PATH", "OPENCODE_MODES",  "OPENCODE_SERVER",   "QWEN_CODE",             "REPLIT_MODE",
    "REPL_ID"};

/// pnpm, npm, yarn or bun, compared exactly.
bool is_supported_package_manager(std::string_view pm);

/// The ProcessSpec of `<pm> <args…>` run in `cwd`. Fails with "unsupported package manager" for a name
/// outside the allowlist, and with "Could not run `<pm>`. Install Node.js (and <pm>) and ensure
/// it is on PATH." when the program is not on the search path. Without `set_ci` the child keeps
/// the CI value it inherits (a theme's install step runs as the user would run it).
std::expected<ProcessSpec, std::string> package_manager_command(std::string_view pm, std::vector<std::string> args,
                                                                const std::filesystem::path& cwd, bool set_ci = true);

}  // namespace wexa
