// dev_server_status: the server's own output, the CPU and I/O of its process group, and a TCP
// connection to the port it announced.
#include <thread>

#include "platform/port_probe.h"
#include "platform/process_accounting.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

using std::chrono::duration;
using std::chrono::seconds;

constexpr seconds kMeasureEvery{5};
constexpr double kIoOpsPerSecond = 10;
constexpr double kCpuShare = 0.02;
constexpr std::uint64_t kStallMeasured = 60;
constexpr std::uint64_t kStallUnmeasured = 180;
constexpr std::chrono::milliseconds kReaderWait{1000};
constexpr std::chrono::milliseconds kReaderStep{25};

// At most once per interval: the sums walk all of /proc.
void measure(DevChild& child, DevClock::time_point now) {
  if (child.last_measured && now - *child.last_measured < kMeasureEvery) return;
  auto usage = measure_group(child.process.pid());
  if (!usage) return;
  child.measured = true;
  if (child.last_measured) {
    double elapsed = duration<double>(now - *child.last_measured).count();
    // A member that ended takes its counts with it, so a sum may drop.
    double io_growth = usage->io_ops > child.last_io ? static_cast<double>(usage->io_ops - child.last_io) : 0.0;
    double cpu_growth = usage->cpu > child.last_cpu ? duration<double>(usage->cpu - child.last_cpu).count() : 0.0;
    if ((io_growth >= kIoOpsPerSecond * elapsed || cpu_growth >= kCpuShare * elapsed) && now > child.last_activity)
      child.last_activity = now;
  }
  child.last_measured = now;
  child.last_io = usage->io_ops;
  child.last_cpu = usage->cpu;
}

// An ended server's last lines may still be in its pipes.
void wait_for_readers(DevLog& log) {
  auto deadline = DevClock::now() + kReaderWait;
  for (;;) {
    {
      std::lock_guard lock(log.mutex);
      if (log.readers == 0) return;
    }
    if (DevClock::now() >= deadline) return;
    std::this_thread::sleep_for(kReaderStep);
  }
}

ordered_json stopped_status() {
  ordered_json out;
  out["state"] = "stopped";
  out["port"] = nullptr;
  out["exitCode"] = nullptr;
  out["quietSecs"] = 0;
  out["measured"] = false;
  out["lastLine"] = nullptr;
  return out;
}

}  // namespace

Result dev_server_status(DevServerState& state) {
  auto now = dev_now();
  ExitPoll poll;
  std::uint64_t quiet = 0;
  bool measured = false;
  bool stalled = false;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state.server.mutex);
    if (!state.server.child) return stopped_status();
    DevChild& child = *state.server.child;
    {
      std::lock_guard log_lock(state.log->mutex);
      if (state.log->last_output && *state.log->last_output > child.last_activity)
        child.last_activity = *state.log->last_output;
    }
    measure(child, now);
    if (now > child.last_activity)
      quiet = static_cast<std::uint64_t>(std::chrono::duration_cast<seconds>(now - child.last_activity).count());
    measured = child.measured;
    stalled = quiet >= (measured ? kStallMeasured : kStallUnmeasured);
    generation = child.generation;
    // After the measurement, which walks /proc: "starting" and "stalled" rest on this poll, so it
    // must not predate an end the walk could have seen.
    poll = child.process.poll_exit();
  }

  // Something that answers on the port is the site only while our server runs, so an ended
  // server is not probed, and the poll that decides is the one after the probe: the server may
  // end while it connects, and a program holding the port would then pass for the site.
  bool answers = false;
  if (poll.running) {
    std::optional<std::uint16_t> announced;
    {
      std::lock_guard lock(state.log->mutex);
      announced = state.log->port;
    }
    if (announced) {
      answers = probe_port(*announced);
      std::lock_guard lock(state.server.mutex);
      auto& child = state.server.child;
      // Stopped (or stopped and replaced) during the probe: the server measured is gone.
      if (!child || child->generation != generation) return stopped_status();
      poll = child->process.poll_exit();
    }
  }

  if (!poll.running) wait_for_readers(*state.log);
  std::optional<std::uint16_t> port;
  std::optional<std::string> last_line;
  {
    std::lock_guard lock(state.log->mutex);
    port = state.log->port;
    if (!state.log->lines.empty()) last_line = state.log->lines.back();
  }

  const char* word = "starting";
  if (!poll.running) word = "exited";
  else if (answers) word = "ready";
  else if (stalled) word = "stalled";

  ordered_json out;
  out["state"] = word;
  out["port"] = port ? ordered_json(*port) : ordered_json(nullptr);
  out["exitCode"] = !poll.running && poll.exit_code ? ordered_json(*poll.exit_code) : ordered_json(nullptr);
  out["quietSecs"] = quiet;
  out["measured"] = measured;
  out["lastLine"] = last_line ? ordered_json(*last_line) : ordered_json(nullptr);
  return out;
}

}  // namespace wexa
