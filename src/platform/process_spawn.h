#pragma once
// The process helper's spawning step for callers that keep the child running (the dev server,
// long package-manager runs): the same argv-only start, own session and process group, stdin on
// /dev/null and the search-path environment as run_process, with the output pipes handed out.
#include <sys/types.h>

#include <expected>

#include "platform/process.h"
#include "shell/io_error.h"

namespace wexa {

struct SpawnedChild {
  pid_t pid = -1;    // also the process group id
  int out_fd = -1;   // read ends, blocking, O_CLOEXEC; -1 when not captured; the caller closes them
  int err_fd = -1;
};

/// Starts the program and answers at once. `stdin_text` and `timeout` of the ProcessSpec are ignored.
std::expected<SpawnedChild, IoError> spawn_piped(const ProcessSpec& spec);

}  // namespace wexa
