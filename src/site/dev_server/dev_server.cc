/*
 * Starts and stops the single dev server and hands out its log. A start keeps the server lock
 * throughout: it reuses or ends the held child, opens a new log generation, runs its checks,
 * spawns the process, attaches the pipe readers and only then stores the child, so a failed start
 * leaves no server held. A stop takes the child out under the lock and ends it afterwards. The log
 * has its own mutex, held briefly.
 */
#include "site/dev_server/dev_server.h"

#include <utility>

#include "platform/package_manager.h"
#include "platform/tool_probe.h"
#include "shell/text_helpers.h"
#include "site/dev_server/dev_script.h"
#include "vault/gate.h"

namespace wexa {
namespace {

std::string could_not_run(std::string_view pm) {
  std::string name(pm);
  return "Could not run `" + name + "`. Install Node.js (and " + name + ") and ensure it is on PATH.";
}

std::string spawn_failure(std::string_view pm, const std::string& text) {
  std::string lower = unicode_lower(text);
  if (text.find("os error 2") != std::string::npos || lower.find("not found") != std::string::npos ||
      lower.find("cannot find") != std::string::npos)
    return could_not_run(pm);
  return text;
}

// Clearing and raising the generation happen under one lock, so a reader of the previous server
// writes either before the wipe or not at all. The new number goes back through `generation` for
// the next readers.
void reset_dev_log(DevLog& log, std::uint64_t& generation) {
  std::lock_guard lock(log.mutex);
  log.lines.clear();
  log.last_output.reset();
  log.port.reset();
  log.readers = 0;
  generation = ++log.generation;
}

}  // namespace

DevServerState& dev_server_state() {
  // Allocated and not deleted, because a static object would be destroyed during exit while other
  // threads may still use it.
  static DevServerState* state = new DevServerState;
  return *state;
}

void stop_dev_process(DevChild child) { child.process.stop(); }

Result start_dev_server(DevServerState& state, std::string_view root_text, std::string_view pm) {
  // A failure here is answered further down, after the old server has been stopped and the log
  // emptied.
  auto root = resolve_project_path(root_text);
  std::string display = root ? root->string() : std::string();

  // Held to the end: a second start, a stop or a status waits until this one has answered.
  std::lock_guard server_lock(state.server.mutex);
  auto& held = state.server.child;
  if (held) {
    // Reuse needs the same root and a live process; the package manager is not compared.
    if (root && held->root == display && held->process.poll_exit().running)
      return ordered_json(static_cast<std::uint32_t>(held->process.pid()));
    DevChild old = std::move(*held);
    // A moved-from optional still counts as filled; without the reset, a failure below would leave
    // an empty shell of a child in the state.
    held.reset();
    stop_dev_process(std::move(old));
  }

  // Before the checks below, so that a failed start shows an empty log of its own.
  std::uint64_t generation = 0;
  reset_dev_log(*state.log, generation);

  if (!root) return fail(root.error());
  if (!is_supported_package_manager(pm)) return fail("unsupported package manager");
  // Here a value means failure: it is the reason the tool cannot be used.
  if (auto why = probe_tool(pm)) return fail(*why);
  if (!astro_installed(*root))
    return fail("Dependencies missing. Run `" + std::string(pm) + " install` in:\n" + display);

  // The script name comes only from pick_dev_script's rule, the program only from the allowlist.
  auto spec = package_manager_command(pm, {"run", pick_dev_script(*root)}, *root);
  if (!spec) return fail(spec.error());
  auto started = LongProcess::start(*spec);
  if (!started) return fail(spawn_failure(pm, started.error().text));

  if (auto readers = start_output_readers(started->take_out(), started->take_err(), state.log, generation);
      !readers) {
    // The child is not in the state yet, so no later stop could reach it; it has to be ended here.
    started->stop();
    return fail(readers.error());
  }
  // Read before the move below, which takes the process out of `started`.
  auto pid = static_cast<std::uint32_t>(started->pid());
  held.emplace(DevChild{std::move(*started), display, generation, dev_now()});
  return ordered_json(pid);
}

Result stop_dev_server(DevServerState& state) {
  std::optional<DevChild> child;
  {
    std::lock_guard lock(state.server.mutex);
    // Swapping with an empty optional gives the child to one caller: of two stops at once, the
    // second finds nothing to end and still answers null.
    child.swap(state.server.child);
  }
  // Outside the lock: a status asked meanwhile answers "stopped" at once.
  if (child) stop_dev_process(std::move(*child));
  std::lock_guard lock(state.log->mutex);
  state.log->port.reset();
  return ordered_json(nullptr);
}

ordered_json dev_server_log(DevLog& log) {
  // Copied under the lock and turned into JSON outside it, so the readers wait only for the copy.
  std::deque<std::string> lines;
  {
    std::lock_guard lock(log.mutex);
    lines = log.lines;
  }
  ordered_json out = ordered_json::array();
  for (auto& line : lines) out.push_back(std::move(line));
  return out;
}

void stop_dev_server_at_exit() {
  auto& state = dev_server_state();
  std::optional<DevChild> child;
  {
    std::lock_guard lock(state.server.mutex);
    child.swap(state.server.child);
  }
  if (child) stop_dev_process(std::move(*child));
}

void reap_orphan_dev_server(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return;
  std::error_code ec;
  // The error_code overload reports a missing file or a refusal through `ec` instead of throwing.
  std::filesystem::remove(*data_dir / "dev-server.json", ec);
}

}  // namespace wexa
