/*
 * Turns the raw bytes of the dev server's pipes into the bounded DevLog. start_output_readers
 * gives each open pipe a detached thread running pump_dev_server_log, which cuts the bytes into
 * lines for record_dev_line to clean, search for a port and store. The threads can outlive the
 * call that made them, so they share ownership of the log. The generation passed along ties a
 * reader to one launch: once the log has moved on, its lines and its countdown are ignored.
 */
#include "site/dev_server/dev_log.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "shell/io_error.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// Clock ticks added by advance_dev_clock. Atomic because reader threads call dev_now() while a
// test moves it.
std::atomic<DevClock::rep> g_clock_offset{0};

bool blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  return true;
}

}  // namespace

DevClock::time_point dev_now() { return DevClock::now() + DevClock::duration(g_clock_offset.load()); }

void advance_dev_clock(DevClock::duration by) { g_clock_offset += by.count(); }

std::optional<std::uint16_t> detect_announced_port(std::string_view line) {
  if (line.find("Local") == std::string_view::npos) return std::nullopt;
  for (std::string_view prefix : {"localhost:", "127.0.0.1:", "[::1]:"}) {
    auto at = line.find(prefix);
    if (at == std::string_view::npos) continue;
    std::size_t i = at + prefix.size();
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Stopping once the value passes 65535 keeps it at 655359 or less (65535 * 10 + 9), so a long
    // run of digits cannot overflow.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value <= 65535) {
      value = value * 10 + static_cast<std::uint32_t>(line[i] - '0');
      ++i;
      ++digits;
    }
    if (digits > 0 && value <= 65535) return static_cast<std::uint16_t>(value);
  }
  return std::nullopt;
}

void record_dev_line(DevLog& log, std::uint64_t generation, std::string_view raw) {
  std::string line = utf8_lossy(raw);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  auto now = dev_now();
  std::lock_guard lock(log.mutex);
  // Checked under the lock, because a restart raises the generation under the same mutex; checked
  // earlier, an old line could slip into the new log.
  if (generation != log.generation) return;
  // Set before the blank test, so that blank output still counts as activity. The port below is
  // likewise looked for once per launch: the first one found stays.
  log.last_output = now;
  if (!log.port) log.port = detect_announced_port(line);
  std::string stripped = strip_ansi(line);
  if (blank(stripped)) return;
  if (log.lines.size() >= kDevLogLines) log.lines.pop_front();
  log.lines.push_back(std::move(stripped));
}

// `pending` carries an unfinished line from one read to the next, since a read may end anywhere in
// a line.
void pump_dev_server_log(int fd, const std::shared_ptr<DevLog>& log, std::uint64_t generation) {
  std::string pending;
  bool cut = false;  // dropping the rest of an over-long line
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto nl = chunk.find('\n');
      std::string_view part = chunk.substr(0, nl);
      if (!cut) {
        // `pending` never grows past the limit, so this cannot wrap. A line of exactly 65,536
        // bytes fits; one byte more records the kept part at once and sets `cut`.
        std::size_t room = kDevLineLimit - pending.size();
        pending.append(part.substr(0, room));
        if (part.size() > room) {
          record_dev_line(*log, generation, pending);
          pending.clear();
          cut = true;
        }
      }
      if (nl == std::string_view::npos) break;
      if (!cut) record_dev_line(*log, generation, pending);
      pending.clear();
      cut = false;
      chunk.remove_prefix(nl + 1);
    }
  }
  // The stream may end without a line feed; the last partial line is still recorded.
  if (!cut && !pending.empty()) record_dev_line(*log, generation, pending);
  ::close(fd);
  std::lock_guard lock(log->mutex);
  // A restart has already zeroed the count for its own readers, so a reader of an older launch
  // must not lower it.
  if (generation == log->generation && log->readers > 0) --log->readers;
}

std::expected<void, std::string> start_output_readers(int out_fd, int err_fd, const std::shared_ptr<DevLog>& log,
                                                      std::uint64_t generation) {
  int fds[2] = {out_fd, err_fd};
  for (int i = 0; i < 2; ++i) {
    if (fds[i] < 0) continue;
    {
      std::lock_guard lock(log->mutex);
      ++log->readers;
    }
    try {
      std::thread(pump_dev_server_log, fds[i], log, generation).detach();
    } catch (const std::system_error& e) {
      // Starts at `i`: an earlier pipe already belongs to a running reader, which closes it
      // itself. Closing it here too could hit a reused descriptor.
      for (int j = i; j < 2; ++j)
        if (fds[j] >= 0) ::close(fds[j]);
      std::lock_guard lock(log->mutex);
      if (generation == log->generation && log->readers > 0) --log->readers;
      return std::unexpected(system_error_text(e.code().value()));
    }
  }
  return {};
}

}  // namespace wexa
