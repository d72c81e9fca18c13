#include "platform/run_to_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace wexa {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One output pipe of the child and the tail of what came through it.
struct Tail {
  int fd = -1;
  std::size_t keep = 0;
  std::string text;

  Tail(int taken, std::size_t kept) : fd(taken), keep(kept) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  ~Tail() { close(); }
  Tail(const Tail&) = delete;
  Tail& operator=(const Tail&) = delete;

  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Reads what is there now; closes at end of file or on an error.
  void read_available() {
    char buf[65536];
    while (fd >= 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        // Cut only now and then, so a steady stream is not moved on every read.
        if (text.size() > 2 * keep) text.erase(0, text.size() - keep);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      close();
    }
  }

  std::string kept() const { return text.size() > keep ? text.substr(text.size() - keep) : text; }
};

}  // namespace

RunOutput run_to_end(LongProcess& child, milliseconds limit, std::size_t keep) {
  Tail out(child.take_out(), keep);
  Tail err(child.take_err(), keep);
  const auto deadline = SteadyClock::now() + limit;
  RunOutput result;
  ExitPoll ended;
  for (;;) {
    std::vector<pollfd> fds;
    for (Tail* t : {&out, &err})
      if (t->fd >= 0) fds.push_back({t->fd, POLLIN, 0});
    auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
    // The exit is seen by polling, so the wait is cut into short steps.
    int wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, fds.empty() ? 10 : 100));
    if (::poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) break;
    out.read_available();
    err.read_available();
    ended = child.poll_exit();
    if (!ended.running) break;
    if (SteadyClock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
  }
  // What the step wrote before it ended is in the pipes; its own children are not waited for.
  out.read_available();
  err.read_available();
  // Ends whatever the step left running in its group, and reaps it.
  child.stop();
  result.out = out.kept();
  result.err = err.kept();
  if (!result.timed_out && !ended.running) result.exit_code = ended.exit_code;
  return result;
}

}  // namespace wexa
