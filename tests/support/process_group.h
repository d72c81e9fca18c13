#pragma once
// Looks at the processes of one process group, for tests of group kills.
#include <sys/types.h>

#include <string_view>

namespace wexa::testing {

/// Members of group `pgid` that have not ended; zombies waiting for a parent do not count.
int live_group_members(pid_t pgid);

/// Waits (up to 5 s) for the group to have no live member; a killed process takes a moment
/// to be gone. True when it has none.
bool group_ends(pid_t pgid);

/// The process group of a live process whose command line holds `needle`, or 0.
pid_t group_of_process_with(std::string_view needle);

}  // namespace wexa::testing
