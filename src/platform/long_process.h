#pragma once
// A child that keeps running (a development server): started by the process helper in its own
// process group, with a watchdog that ends the whole group once this process can no longer hold
// the watchdog's pipe, even after a `kill -9` of the host. A descendant that calls setsid()
// leaves the group and escapes both the stop and the watchdog.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <utility>

#include "platform/process.h"
#include "shell/io_error.h"

namespace wexa {

struct ExitPoll {
  bool running = false;
  std::optional<int> exit_code;  // when it ended normally; none after a signal or a failed poll
};

class LongProcess {
 public:
  /// Starts the program with stdout and stderr piped and its watchdog beside it.
  static std::expected<LongProcess, IoError> start(const ProcessSpec& spec);

  LongProcess(LongProcess&& other) noexcept;
  LongProcess& operator=(LongProcess&& other) noexcept;
  LongProcess(const LongProcess&) = delete;
  LongProcess& operator=(const LongProcess&) = delete;
  /// Releases without stopping: closes the watchdog's pipe, so the watchdog ends the group.
  ~LongProcess();

  pid_t pid() const { return pid_; }
  /// The read ends of the output pipes; taking one hands it (and its closing) to the caller.
  int take_out() { return std::exchange(out_fd_, -1); }
  int take_err() { return std::exchange(err_fd_, -1); }

  /// Does not wait for a running child. Once an end is seen it is kept: the child never counts as
  /// running again. A leader whose main thread has ended counts as ended at once, and the poll
  /// that first sees it waits up to 2 s for the kernel's report so that its code is not lost.
  ExitPoll poll_exit();

  /// SIGTERM to the group, up to 3 s until no member runs, then SIGKILL and up to 2 s more; reaps the
  /// child and tells the watchdog to leave. Returns when the group is gone (or the time is up).
  void stop();

 private:
  LongProcess() = default;
  void release();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int watchdog_fd_ = -1;  // write end; only this process holds it
  bool reaped_ = false;
  bool ended_ = false;     // the main thread was seen ended
  bool reported_ = false;  // the kernel reported the end (or the poll failed): exit_code_ is final
  std::optional<int> exit_code_;
};

}  // namespace wexa
