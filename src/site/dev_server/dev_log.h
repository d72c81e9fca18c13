#pragma once
// The dev server's captured output: the last 80 non-blank lines, the announced port, and the
// readers that fill it from the server's pipes.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wexa {

using DevClock = std::chrono::steady_clock;

/// The dev server's monotonic time: the steady clock plus an offset that only tests move.
DevClock::time_point dev_now();

/// Moves dev_now() forward by `by`, so the stall tests need not wait minutes.
void advance_dev_clock(DevClock::duration by);

struct DevLog {
  std::mutex mutex;
  std::deque<std::string> lines;
  std::optional<DevClock::time_point> last_output;
  std::uint64_t generation = 0;
  std::optional<std::uint16_t> port;
  std::uint8_t readers = 0;
};

inline constexpr std::size_t kDevLogLines = 80;
inline constexpr std::size_t kDevLineLimit = 65536;

/// The port of a "Local" line (after localhost:, 127.0.0.1: or [::1]:, in that order).
std::optional<std::uint16_t> detect_announced_port(std::string_view line);

/// Records one line read by a reader of `generation` (trailing CR/LF still on it).
void record_dev_line(DevLog& log, std::uint64_t generation, std::string_view raw);

/// Starts a detached reader for each pipe given (-1: none), standard output first, each counted
/// in `readers` before its thread starts. When a thread cannot be made, the pipes not handed to a
/// reader are closed, the count is put back, and the system text is answered.
std::expected<void, std::string> start_output_readers(int out_fd, int err_fd, const std::shared_ptr<DevLog>& log,
                                                      std::uint64_t generation);

/// Reads `fd` line by line into the log until end of stream, then closes it; lines are cut at
/// 65,536 bytes and the rest up to the line feed dropped.
void pump_dev_server_log(int fd, const std::shared_ptr<DevLog>& log, std::uint64_t generation);

}  // namespace wexa
