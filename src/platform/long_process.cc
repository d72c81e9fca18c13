#include "platform/long_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/group_watchdog.h"
#include "platform/process_accounting.h"
#include "platform/process_spawn.h"

namespace wexa {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long the poll that notices a leader's end waits for the kernel's report of it (and its code).
constexpr milliseconds kReportWait{2000};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void sleep_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool group_alive(pid_t pgid) { return ::kill(-pgid, 0) == 0 || errno != ESRCH; }

// Members that have ended but wait for init to reap them (the server's orphans) still hold the
// group, yet hold no port or file any more: the stop need not wait for init.
bool group_runs(pid_t pgid) { return group_alive(pgid) && group_has_live_members(pgid); }

}  // namespace

std::expected<LongProcess, IoError> LongProcess::start(const ProcessSpec& spec) {
  auto dog = start_group_watchdog();
  if (!dog) return std::unexpected(dog.error());
  auto spawned = spawn_piped(spec);
  if (!spawned) {
    close_fd(*dog);  // told no group, the watchdog simply leaves
    return std::unexpected(spawned.error());
  }
  LongProcess p;
  p.pid_ = spawned->pid;
  p.out_fd_ = spawned->out_fd;
  p.err_fd_ = spawned->err_fd;
  p.watchdog_fd_ = *dog;
  if (auto told = tell_watchdog_group(p.watchdog_fd_, p.pid_); !told) {
    p.stop();
    return std::unexpected(told.error());
  }
  return p;
}

LongProcess::LongProcess(LongProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      out_fd_(std::exchange(o.out_fd_, -1)),
      err_fd_(std::exchange(o.err_fd_, -1)),
      watchdog_fd_(std::exchange(o.watchdog_fd_, -1)),
      reaped_(std::exchange(o.reaped_, true)),
      ended_(o.ended_),
      reported_(o.reported_),
      exit_code_(o.exit_code_) {}

LongProcess& LongProcess::operator=(LongProcess&& o) noexcept {
  if (this != &o) {
    release();
    pid_ = std::exchange(o.pid_, -1);
    out_fd_ = std::exchange(o.out_fd_, -1);
    err_fd_ = std::exchange(o.err_fd_, -1);
    watchdog_fd_ = std::exchange(o.watchdog_fd_, -1);
    reaped_ = std::exchange(o.reaped_, true);
    ended_ = o.ended_;
    reported_ = o.reported_;
    exit_code_ = o.exit_code_;
  }
  return *this;
}

LongProcess::~LongProcess() { release(); }

void LongProcess::release() {
  close_fd(out_fd_);
  close_fd(err_fd_);
  // EOF at the watchdog: it ends the group. The leader stays unreaped (a zombie holding the
  // group id) until the watchdog has killed, so the id cannot go to another group first.
  close_fd(watchdog_fd_);
  if (pid_ > 0 && !reaped_) {
    pid_t pid = pid_;
    std::thread([pid] {
      for (int i = 0; i < 120 && group_alive(pid); ++i) sleep_ms(50);
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  pid_ = -1;
}

ExitPoll LongProcess::poll_exit() {
  if (pid_ <= 0) return {};
  std::optional<SteadyClock::time_point> deadline;
  for (;;) {
    if (reaped_ || reported_) return {false, exit_code_};
    siginfo_t info{};
    // WNOWAIT: the zombie keeps the group id ours until stop() has emptied the group.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      reported_ = true;  // a failed poll counts as ended, with no code
      continue;
    }
    if (info.si_pid == pid_) {
      reported_ = true;
      if (info.si_code == CLD_EXITED) exit_code_ = info.si_status;
      continue;
    }
    // The kernel holds back the report of a leader whose main thread has ended until its other
    // threads are gone; it has ended all the same, and must never be taken for running again.
    if (!ended_ && !main_thread_ended(pid_)) return {true, {}};
    if (!ended_) {
      ended_ = true;
      deadline = SteadyClock::now() + kReportWait;
    }
    // Only the poll that first saw the end waits for the code; later ones look once.
    if (!deadline || SteadyClock::now() >= *deadline) return {false, {}};
    sleep_ms(5);
  }
}

void LongProcess::stop() {
  if (pid_ <= 0) return;
  if (!reaped_) {
    auto settled = [&](milliseconds limit) {
      auto deadline = SteadyClock::now() + limit;
      for (;;) {
        // The leader, once ended, is reaped here so that the group can empty.
        if (!reaped_) {
          int status = 0;
          pid_t r = ::waitpid(pid_, &status, WNOHANG);
          if (r == pid_) {
            reaped_ = true;
            if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
          } else if (r < 0 && errno == ECHILD) {
            reaped_ = true;
          }
        }
        if (reaped_ && !group_runs(pid_)) return true;
        if (SteadyClock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(10));
      }
    };
    ::kill(-pid_, SIGTERM);
    if (!settled(milliseconds(3000))) {
      ::kill(-pid_, SIGKILL);
      settled(milliseconds(2000));
    }
  }
  release_group_watchdog(watchdog_fd_, true);
  close_fd(out_fd_);
  close_fd(err_fd_);
  pid_ = -1;
}

}  // namespace wexa
