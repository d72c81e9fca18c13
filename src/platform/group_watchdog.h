#pragma once
// A watchdog for a child's process group: a process of its own (no child of ours) that ends the
// whole group once this process can no longer hold the watchdog's pipe, even after a `kill -9`
// of the host. A descendant that calls setsid() leaves the group and escapes it.
#include <sys/types.h>

#include <expected>

#include "shell/io_error.h"

namespace wexa {

/// Puts `pgid` under the one watchdog that lives as long as this process: once the process ends,
/// however it ends, the watchdog ends every group still under it. Much cheaper than a watchdog of
/// its own per child: that one is started (a fork of the whole host) once, at the first call.
std::expected<void, IoError> guard_group_for_host_life(pid_t pgid);

/// Takes `pgid` off the host's watchdog. Call it before the group's leader is reaped: from then
/// on its id may go to another group, which the watchdog must never touch.
void unguard_group(pid_t pgid);

/// Starts a watchdog of the child's own before the child it is to guard; answers the write end
/// of its pipe. Closing that end ends the group: a long-lived child is stopped that way.
std::expected<int, IoError> start_group_watchdog();

/// Tells the watchdog which group to end once the pipe closes.
std::expected<void, IoError> tell_watchdog_group(int fd, pid_t pgid);

/// Closes the pipe and sets `fd` to -1. With `group_gone` (this process ended and reaped the
/// group itself, so its id may be free again) the watchdog leaves without touching it; otherwise
/// it ends the group.
void release_group_watchdog(int& fd, bool group_gone);

}  // namespace wexa
