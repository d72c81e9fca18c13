#pragma once
// CPU time and I/O operations of a whole process group, from /proc.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace wexa {

struct GroupUsage {
  std::chrono::nanoseconds cpu{0};  // user + system time of the live members
  std::uint64_t io_ops = 0;         // syscr + syscw
};

/// Sums over the processes whose /proc/<pid>/stat names group `pgid`; none when no member could
/// be read. A member that ends between two calls makes the sum drop.
std::optional<GroupUsage> measure_group(pid_t pgid);

/// Whether a process of group `pgid` still runs: zombies waiting for a parent (init, for the
/// orphans of a killed group) do not count. Never made to fail.
bool group_has_live_members(pid_t pgid);

/// Whether the process's main thread has ended (its /proc entry shows a zombie or a dead task).
/// The kernel reports a multi-threaded process's exit to its parent only once its last
/// thread is gone, which can lag well behind this on a loaded machine. False when /proc cannot tell.
bool main_thread_ended(pid_t pid);

/// Makes every measurement fail, for tests of servers that are never measured.
void set_accounting_fails(bool fails);

}  // namespace wexa
