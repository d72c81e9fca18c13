#include "platform/group_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

namespace wexa {
namespace {

constexpr char kLeave = 'q';

void sleep_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void end_groups(const pid_t* groups, int count) {
  for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGTERM);
  for (int round = 0; round < 60; ++round) {
    bool any = false;
    for (int i = 0; i < count && !any; ++i) any = ::kill(-groups[i], 0) == 0;
    if (!any) break;
    sleep_ms(50);
  }
  for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
}

// Runs in the forked watchdog: only async-signal-safe calls from here on, as the host may have
// had other threads at the fork.
void detach_from_host(int read_fd) {
  ::setsid();
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGHUP, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // Holding the host's stdio open would keep its reader (the UI's command channel) from EOF.
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
  }
  if (::dup2(read_fd, 3) < 0) ::_exit(1);
  ::syscall(SYS_close_range, 4u, ~0u, 0u);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void watchdog_main(int read_fd) {
  detach_from_host(read_fd);
  // The group to end comes first; a host that died before it could say which has no group
  // left for anyone to end.
  pid_t pgid = 0;
  std::size_t got = 0;
  while (got < sizeof pgid) {
    ssize_t n = ::read(3, reinterpret_cast<char*>(&pgid) + got, sizeof pgid - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    got += static_cast<std::size_t>(n);
  }
  char c = 0;
  ssize_t n;
  while ((n = ::read(3, &c, 1)) < 0 && errno == EINTR) {
  }
  // A byte: the host stopped the group itself and its id may be free again; nothing to do.
  if (n == 1 && c == kLeave) ::_exit(0);
  end_groups(&pgid, 1);
  ::_exit(0);
}

// The message the host sends its life-long watchdog; one write of it is atomic on a pipe.
struct GuardMessage {
  std::int32_t op;  // kGuard or kUnguard
  std::int32_t pgid;
};
constexpr std::int32_t kGuard = '+';
constexpr std::int32_t kUnguard = '-';
// The groups under guard at once: git runs, tool probes and syncs, never many. The array is the
// forked watchdog's own copy, so it needs no allocation there.
constexpr int kMaxGuarded = 1024;
pid_t guarded[kMaxGuarded];

// The life-long watchdog: keeps the set of groups it is told, and ends those still in it when
// the host's end of the pipe closes.
[[noreturn]] void host_watchdog_main(int read_fd) {
  detach_from_host(read_fd);
  int count = 0;
  GuardMessage m{};
  std::size_t got = 0;
  for (;;) {
    ssize_t n = ::read(3, reinterpret_cast<char*>(&m) + got, sizeof m - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got < sizeof m) continue;
    got = 0;
    if (m.op == kGuard && count < kMaxGuarded) {
      guarded[count++] = m.pgid;
    } else if (m.op == kUnguard) {
      for (int i = 0; i < count; ++i)
        if (guarded[i] == m.pgid) {
          guarded[i] = guarded[--count];
          break;
        }
    }
  }
  end_groups(guarded, count);
  ::_exit(0);
}

// A double fork: the watchdog is no child of ours, so nothing has to reap it. Answers the write
// end of its pipe.
std::expected<int, IoError> fork_watchdog(void (*main)(int)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error_from(errno));
  pid_t middle = ::fork();
  if (middle < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(io_error_from(e));
  }
  if (middle == 0) {
    ::close(fds[1]);
    pid_t dog = ::fork();
    if (dog == 0) main(fds[0]);
    ::_exit(dog < 0 ? 1 : 0);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(fds[1]);
    return std::unexpected(io_error_from(EAGAIN));
  }
  return fds[1];
}

// The host's side of its life-long watchdog. The groups are kept here too, so a watchdog that
// was ended from outside is started again with all of them.
struct HostWatchdog {
  std::mutex mutex;
  int fd = -1;
  std::set<pid_t> groups;

  bool send(GuardMessage m) { return fd >= 0 && ::write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m); }

  std::expected<void, IoError> restart() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    auto started = fork_watchdog(host_watchdog_main);
    if (!started) return std::unexpected(started.error());
    fd = *started;
    for (pid_t g : groups)
      if (!send({kGuard, g})) return std::unexpected(io_error_from(errno != 0 ? errno : EPIPE));
    return {};
  }
};

HostWatchdog& host_watchdog() {
  static HostWatchdog dog;
  return dog;
}

}  // namespace

std::expected<void, IoError> guard_group_for_host_life(pid_t pgid) {
  auto& dog = host_watchdog();
  std::lock_guard lock(dog.mutex);
  dog.groups.insert(pgid);
  if (dog.send({kGuard, pgid})) return {};
  // Not started yet, or gone (EPIPE: SIGPIPE is ignored by the process helper).
  auto restarted = dog.restart();
  if (!restarted) dog.groups.erase(pgid);
  return restarted;
}

void unguard_group(pid_t pgid) {
  auto& dog = host_watchdog();
  std::lock_guard lock(dog.mutex);
  dog.groups.erase(pgid);
  // A watchdog that is gone holds nothing to take off; the next guard starts a new one.
  (void)dog.send({kUnguard, pgid});
}

// Started before the child it guards and told the child's group once the child runs.
std::expected<int, IoError> start_group_watchdog() { return fork_watchdog(watchdog_main); }

std::expected<void, IoError> tell_watchdog_group(int fd, pid_t pgid) {
  if (::write(fd, &pgid, sizeof pgid) != static_cast<ssize_t>(sizeof pgid)) {
    const int e = errno;
    return std::unexpected(io_error_from(e != 0 ? e : EPIPE));
  }
  return {};
}

void release_group_watchdog(int& fd, bool group_gone) {
  if (fd < 0) return;
  if (group_gone) {
    char c = kLeave;
    (void)!::write(fd, &c, 1);
  }
  ::close(fd);
  fd = -1;
}

}  // namespace wexa
