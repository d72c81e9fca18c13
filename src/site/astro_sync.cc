#include "site/astro_sync.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/long_process.h"
#include "platform/package_manager.h"
#include "platform/tool_probe.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "site/dev_server/dev_script.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kKeptOutput = std::size_t{1} << 20;
constexpr std::size_t kSuccessLines = 3;
constexpr std::size_t kFailureLines = 12;

std::vector<std::string> sync_args(std::string_view pm) {
  if (pm == "pnpm") return {"exec", "astro", "sync"};
  if (pm == "npm") return {"exec", "--", "astro", "sync"};
  if (pm == "yarn") return {"astro", "sync"};
  return {"x", "astro", "sync"};  // bun
}

// One output pipe of the child, keeping only its last MiB: the answer needs the last lines,
// and a step that prints without end must not fill the memory.
struct Tail {
  int fd = -1;
  std::string text;

  explicit Tail(int taken) : fd(taken) {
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
        if (text.size() > 2 * kKeptOutput) text.erase(0, text.size() - kKeptOutput);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      close();
    }
  }

  std::string kept() const {
    return text.size() > kKeptOutput ? text.substr(text.size() - kKeptOutput) : text;
  }
};

std::string last_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

Result run_astro_sync(std::string_view root_text, std::string_view pm, milliseconds limit) {
  auto root = resolve_project_path(root_text);
  if (!root) return fail(root.error());
  const std::string display = path_display(*root);
  if (!is_supported_package_manager(pm)) return fail("unsupported package manager");
  if (auto why = probe_tool(pm)) return fail(*why);
  if (!astro_installed(*root))
    return fail("Dependencies missing. Run `" + std::string(pm) + " install` in:\n" + display);

  // The arguments come only from the table above and the program only from the allowlist.
  auto spec = package_manager_command(pm, sync_args(pm), *root);
  if (!spec) return fail(spec.error());
  // The long-running form: its watchdog ends the sync too when this process is killed mid-way.
  auto started = LongProcess::start(*spec);
  if (!started) return fail("Could not start astro sync: " + started.error().text);
  LongProcess& child = *started;
  Tail out(child.take_out());
  Tail err(child.take_err());

  // Both pipes are read as output comes, so a step that fills its stderr first never stalls.
  const auto deadline = SteadyClock::now() + limit;
  ExitPoll ended;
  bool timed_out = false;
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
      timed_out = true;
      break;
    }
  }
  // What the step wrote before it ended is in the pipes; its own children are not waited for.
  out.read_available();
  err.read_available();
  child.stop();
  if (timed_out) return fail("astro sync did not finish within 10 minutes, so Wexa stopped it.");

  auto lines = non_blank_lines(strip_ansi(utf8_lossy(out.kept()) + "\n" + utf8_lossy(err.kept())));
  if (ended.exit_code == 0) return ordered_json(last_lines(lines, kSuccessLines));
  return fail(last_lines(lines, kFailureLines));
}

}  // namespace wexa
