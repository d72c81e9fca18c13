/*
 * Turns lines of standard input into calls and their results into lines of standard output. One
 * thread reads bounded lines, decodes them and hands them to route_call; replies may come back on
 * other threads and meet events in write_line, whose mutex keeps lines whole. At the end of input
 * the dispatcher drains before the dev server is stopped, while a signal skips the draining.
 */
#include "hosts/stdio_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <mutex>
#include <string>
#include <thread>

#include "shell/json_limits.h"
#include "shell/request_line.h"
#include "shell/wire.h"
#include "site/dev_server/dev_server.h"

namespace wexa {
namespace {

std::mutex out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::string buf = line + "\n";
  const char* p = buf.data();
  std::size_t left = buf.size();
  // write may take only part of the buffer, so the loop goes on from there, still under the lock.
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Lines of standard input, each held only up to the request bound: a longer one is read to its
// end without being kept, so an endless line costs no memory.
class BoundedLines {
 public:
  enum class Got { Line, TooLong, End };

  Got next(std::string& line) {
    line.clear();
    bool too_long = false;
    bool any = false;
    for (;;) {
      // A last line without a newline still counts: input `ab` and then the end gives Line first
      // and End on the next call.
      if (at_ == buf_.size() && !fill()) return !any ? Got::End : too_long ? Got::TooLong : Got::Line;
      any = true;
      auto start = buf_.begin() + static_cast<std::ptrdiff_t>(at_);
      auto stop = std::find(start, buf_.end(), '\n');
      const auto taken = static_cast<std::size_t>(stop - start);
      // The bound leaves out the newline, so a line of exactly kMaxRequestBytes still passes.
      if (!too_long && line.size() + taken > kMaxRequestBytes) {
        too_long = true;
        // Swapping gives the memory back, which clear() need not do.
        std::string().swap(line);
      }
      if (!too_long) line.append(start, stop);
      at_ += taken;
      if (stop != buf_.end()) {
        ++at_;
        return too_long ? Got::TooLong : Got::Line;
      }
    }
  }

 private:
  bool fill() {
    buf_.resize(1 << 16);
    at_ = 0;
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buf_.data(), buf_.size());
      if (n < 0 && errno == EINTR) continue;
      buf_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      return n > 0;
    }
  }

  std::vector<char> buf_;
  std::size_t at_ = 0;
};

}  // namespace

void answer_request_line(const std::string& line, Dispatcher& dispatcher, ShellPlugins& plugins, App& app,
                         const std::function<void(const std::string&)>& write) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  RequestLine request = decode_request_line(line);
  if (request.error) {
    write(answer_line(request.id, fail(*request.error), request.id_text));
    return;
  }
  json id = std::move(request.id);
  std::string id_text = std::move(request.id_text);
  std::string cmd = std::move(request.cmd);
  json args = std::move(request.args);
  // The reply may run after this function has returned, so it holds its own copies of the id and
  // of `write`.
  route_call(dispatcher, plugins, app, cmd, std::move(args),
             [id, id_text, write](Result r) { write(answer_line(id, r, id_text)); });
}

int run_stdio_host(Dispatcher& dispatcher, ShellPlugins& plugins, App& app) {
  app.emit = [](std::string_view event, const ordered_json& payload) { write_line(event_line(event, payload)); };
  // SIGINT and SIGTERM are blocked in every thread (see main); one waits for them so that the
  // dev server's process group goes with the host.
  std::thread([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    stop_dev_server_at_exit();
    // _exit runs no static destructors, which other threads could still depend on; SIGINT (2)
    // gives status 130.
    _exit(128 + sig);
  }).detach();
  BoundedLines lines;
  std::string line;
  for (BoundedLines::Got got; (got = lines.next(line)) != BoundedLines::Got::End;) {
    // The text was dropped, so there is no id to echo and null stands in.
    if (got == BoundedLines::Got::TooLong) write_line(answer_line(nullptr, fail(request_too_long())));
    else answer_request_line(line, dispatcher, plugins, app, write_line);
  }
  dispatcher.drain();
  stop_dev_server_at_exit();
  return 0;
}

}  // namespace wexa
