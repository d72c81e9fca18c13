#pragma once
// The one way the core starts other programs: by argv, never through a shell, each child in its
// own session and process group with stdin on /dev/null.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/io_error.h"

namespace wexa {

/// Finds `name` on the login shell's PATH (read once per process), skipping empty, '.' and
/// relative entries. A name that is empty, holds '/' or starts with '-' is never found.
/// An executable regular file comes first; failing that, the first plain file of that name is
/// answered so that running it reports why it cannot run ("Permission denied").
std::optional<std::filesystem::path> find_program(std::string_view name);

/// Replaces the search path with the entries of `path_list` (':'-separated, as $PATH; empty,
/// '.' and relative entries skipped) instead of reading the login shell's. For tests.
void set_program_search_path(std::string_view path_list);

struct ProcessSpec {
  std::filesystem::path program;          // absolute, usually from find_program
  std::vector<std::string> args;          // after argv[0]
  std::optional<std::filesystem::path> cwd;
  std::map<std::string, std::string> set_env;  // added or replaced
  std::vector<std::string> unset_env;          // removed
  std::optional<std::string> stdin_text;       // else /dev/null
  bool capture_stdout = true;
  bool capture_stderr = true;
  std::optional<std::chrono::milliseconds> timeout;  // then the group is killed
  std::chrono::milliseconds kill_grace{2000};
  // A watchdog ends the child's group should this process die first, even by `kill -9`.
  bool ends_with_host = false;
};

struct ProcessResult {
  int exit_code = -1;           // -1 when ended by a signal
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

/// Runs the program to its end (or the time limit) and answers its output; fails only when it
/// could not be started. Unless `set_env` names PATH, the child's PATH is the search path.
/// Output still held open by the child's own children once it has exited is not waited for.
std::expected<ProcessResult, IoError> run_process(const ProcessSpec& spec);

/// Starts the program to run on its own (a terminal, a second window): its own session and
/// process group, stdin, stdout and stderr on /dev/null whatever `spec` says about capture,
/// no other descriptor of ours, and reaped when it ends, so it never lingers as a zombie.
/// Answers its pid once it runs; fails when it could not be started (a missing program or
/// working folder included). `stdin_text` and `timeout` are ignored.
std::expected<pid_t, IoError> spawn_detached(const ProcessSpec& spec);

/// SIGTERM to the group, up to `grace` for it to go, then SIGKILL; reaps `pid`.
void kill_process_group(pid_t pid, std::chrono::milliseconds grace);

}  // namespace wexa
