#pragma once
// The one development server of the open site: its record, the commands that start, watch and
// stop it, and the stop the hosts make on their way out. Lock order: DevServer, then DevLog.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/long_process.h"
#include "shell/result.h"
#include "site/dev_server/dev_log.h"

namespace wexa {

/// The running server. Dropping it (drop_dev_child) closes the watchdog's pipe, and the
/// watchdog then ends the whole group.
struct DevChild {
  LongProcess process;
  std::string root;  // the canonical project root, compared byte for byte
  std::uint64_t generation = 0;  // the log generation of its launch: tells it from a later server
  DevClock::time_point last_activity;
  std::optional<DevClock::time_point> last_measured;
  std::uint64_t last_io = 0;
  std::chrono::nanoseconds last_cpu{0};
  bool measured = false;
};

struct DevServer {
  std::mutex mutex;
  std::optional<DevChild> child;
};

/// What the shell holds for the dev server commands: the server and its log, both empty at start.
struct DevServerState {
  DevServer server;
  std::shared_ptr<DevLog> log = std::make_shared<DevLog>();
};

/// The state of this process, set up on first use and never torn down: at exit the kernel closes
/// the watchdog's pipe, which ends a server nobody stopped.
DevServerState& dev_server_state();

/// `<pm> run <script>` in the project root; answers the process id. The same root again while its
/// server runs answers the running one's id and keeps the log.
Result start_dev_server(DevServerState& state, std::string_view root, std::string_view package_manager);

/// {state, port, exitCode, quietSecs, measured, lastLine}.
Result dev_server_status(DevServerState& state);

/// Ends the server, if any, and forgets its port; the log lines stay. Null.
Result stop_dev_server(DevServerState& state);

/// The log's lines, oldest first.
ordered_json dev_server_log(DevLog& log);

/// Ends the child's whole process group (SIGTERM, 3 s, SIGKILL, 2 s) and returns once it is gone.
void stop_dev_process(DevChild child);

/// The hosts' exit stop: takes the server out of this process's state and ends it.
void stop_dev_server_at_exit();

/// Removes dev-server.json from the application data folder; every failure is ignored.
void reap_orphan_dev_server(const std::optional<std::filesystem::path>& data_dir);

}  // namespace wexa
