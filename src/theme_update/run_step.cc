#include "theme_update/run_step.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/long_process.h"
#include "platform/package_manager.h"
#include "platform/tool_probe.h"
#include "shell/text_helpers.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using std::chrono::milliseconds;

std::atomic<std::int64_t> step_limit_ms{0};

milliseconds step_limit() {
  auto hooked = step_limit_ms.load();
  return hooked > 0 ? milliseconds(hooked) : std::chrono::duration_cast<milliseconds>(kThemeStepLimit);
}

// Appends what can be read now; false once the pipe has reached its end (or failed).
bool read_some(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

std::string last_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

struct StepOutput {
  std::string out;
  std::string err;
  bool timed_out = false;
  std::optional<int> exit_code;
};

// Reads both pipes until the child has ended (output still held by its own children is not
// waited for) or the time limit passes.
StepOutput collect(LongProcess& child) {
  StepOutput result;
  int fds[2] = {child.take_out(), child.take_err()};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int fd : fds)
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + step_limit();
  for (;;) {
    pollfd watched[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) {
        watched[count] = {fds[i], POLLIN, 0};
        which[count++] = i;
      }
    auto exit = child.poll_exit();
    if (!exit.running) {
      for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) read_some(fds[i], *sinks[i]);
      result.exit_code = exit.exit_code;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    if (count == 0) {
      ::usleep(50000);
      continue;
    }
    int ready = ::poll(watched, count, 100);
    if (ready <= 0) continue;
    for (nfds_t k = 0; k < count; ++k) {
      if (!watched[k].revents) continue;
      int i = which[k];
      if (!read_some(fds[i], *sinks[i])) {
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  // Ends whatever the step left running in its group, and reaps it.
  child.stop();
  return result;
}

}  // namespace

void set_theme_step_limit_for_tests(milliseconds limit) { step_limit_ms = limit.count(); }

Result theme_run(std::string_view root_text, std::string_view pm, std::string_view step) {
  auto root = resolve_project_path(root_text);
  if (!root) return fail(root.error());
  if (!is_supported_package_manager(pm)) return fail("unsupported package manager");
  if (step != "build" && step != "install") return fail("unknown step");
  if (auto problem = probe_tool(pm)) return fail(*problem);

  std::vector<std::string> args;
  if (step == "build") args = {"run", "build"};
  else if (pm == "pnpm") args = {"install", "--config.confirm-modules-purge=false"};
  else args = {"install"};
  // Only the build runs as CI; the install keeps what the user's environment says.
  auto spec = package_manager_command(pm, std::move(args), *root, step == "build");
  if (!spec) return fail(spec.error());
  auto child = LongProcess::start(*spec);
  if (!child) return fail("Could not start " + std::string(pm) + ": " + child.error().text);

  auto output = collect(*child);
  if (output.timed_out)
    return fail("The " + std::string(step) + " step did not finish in 30 minutes, so Wexa stopped it.");
  // The step's answer shows its lines without their trailing white space; the site's sync keeps
  // them as printed, so the trimming is the step's own.
  auto lines = non_blank_lines(strip_ansi(utf8_lossy(output.out) + "\n" + utf8_lossy(output.err)));
  for (auto& line : lines) line.resize(trim_white_space_end(line).size());
  if (output.exit_code == 0) return ordered_json(last_lines(lines, 3));
  return fail(last_lines(lines, 15));
}

}  // namespace wexa
