#pragma once
// A watchdog for a child's process group: a process of its own (no child of ours) that ends the
// whole group once this process can no longer hold the watchdog's pipe, even after a `kill -9`
// of the host. A descendant that calls setsid() leaves the group and escapes it.
#include <sys/types.h>

#include <expected>

#include "shell/io_error.h"

namespace wexa {

/// Starts the watchdog before the child it is to guard; answers the write end of its pipe.
std::expected<int, IoError> start_group_watchdog();

/// Tells the watchdog which group to end once the pipe closes.
std::expected<void, IoError> tell_watchdog_group(int fd, pid_t pgid);

/// Closes the pipe and sets `fd` to -1. With `group_gone` (this process ended and reaped the
/// group itself, so its id may be free again) the watchdog leaves without touching it; otherwise
/// it ends the group.
void release_group_watchdog(int& fd, bool group_gone);

}  // namespace wexa
