#pragma once
// Running a long child to its end while reading both of its pipes, for steps that answer with
// the last lines of what they printed (a site's sync, a theme's install and build).
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/long_process.h"

namespace wexa {

struct RunOutput {
  std::string out;  // the last `keep` bytes of stdout
  std::string err;  // the last `keep` bytes of stderr
  std::optional<int> exit_code;  // none after a signal, a failed poll or a time-out
  bool timed_out = false;
};

/// Reads both pipes as output comes, so a child that fills its stderr first never stalls, until
/// the child has ended (output its own children still hold open is not waited for) or `limit`
/// has passed. Keeps only the last `keep` bytes of each pipe, so a step that prints without end
/// cannot fill the memory. The group is stopped at the end either way.
RunOutput run_to_end(LongProcess& child, std::chrono::milliseconds limit, std::size_t keep = std::size_t{1} << 20);

}  // namespace wexa
