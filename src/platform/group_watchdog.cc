#include "platform/group_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace wexa {
namespace {

constexpr char kLeave = 'q';

void sleep_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Runs in the forked watchdog: only async-signal-safe calls from here on, as the host may have
// had other threads at the fork.
[[noreturn]] void watchdog_main(int read_fd) {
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
  ::kill(-pgid, SIGTERM);
  for (int i = 0; i < 60 && ::kill(-pgid, 0) == 0; ++i) sleep_ms(50);
  ::kill(-pgid, SIGKILL);
  ::_exit(0);
}

}  // namespace

// A double fork: the watchdog is no child of ours, so nothing has to reap it. It is started
// before the child it guards and told the child's group once the child runs, so a host killed
// right after the child starts still leaves a watchdog that ends it.
std::expected<int, IoError> start_group_watchdog() {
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
    if (dog == 0) watchdog_main(fds[0]);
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
