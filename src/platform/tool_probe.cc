/*
 * Looks the tool up on the search path, runs it with --version under a time limit, and turns the
 * result into either nothing or one sentence for the user. The checks go from the most specific
 * cause to the least: not found, not startable, timed out, then the exit code, with the first
 * stderr line quoted where there is one.
 */
#include "platform/tool_probe.h"

#include <cerrno>

#include "platform/process.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

std::string quoted(std::string_view tool) { return "`" + std::string(tool) + "`"; }

std::string not_found(std::string_view tool) {
  return quoted(tool) +
         " was not found on PATH. Install it, or choose another package manager in Settings → Content, then try again.";
}

std::string version_failed(std::string_view tool) {
  return "`" + std::string(tool) + " --version` failed. Check that it works in a terminal in this project, then try again.";
}

std::string_view trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string> first_line(std::string_view text) {
  while (!text.empty()) {
    auto nl = text.find('\n');
    // Without a newline nl is npos and substr takes all that is left; the check below then ends
    // the loop.
    auto line = trim(text.substr(0, nl));
    if (!line.empty()) return std::string(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> probe_tool(std::string_view tool, std::chrono::milliseconds limit) {
  auto program = find_program(tool);
  if (!program) return not_found(tool);

  ProcessSpec spec;
  spec.program = *program;
  spec.args = {"--version"};
  spec.capture_stdout = false;
  spec.timeout = limit;
  spec.kill_grace = std::chrono::milliseconds(1000);
  auto run = run_process(spec);
  if (!run) {
    // The file was found, yet starting it can still give ENOENT, as when a script's "#!" line
    // names an interpreter that does not exist.
    if (run.error().code == ENOENT) return not_found(tool);
    return "Could not run " + quoted(tool) + ": " + run.error().text;
  }
  if (run->timed_out) return version_failed(tool);
  if (run->exit_code == 0) return std::nullopt;
  // 127: a wrapper (env, a shim) that could not find what it runs.
  if (run->exit_code == 127) return not_found(tool);
  // Blank lines are passed over, so "\n  boom  \nsecond" gives "boom".
  if (auto line = first_line(utf8_lossy(run->err))) return quoted(tool) + " is installed but did not start: " + *line;
  return version_failed(tool);
}

}  // namespace wexa
