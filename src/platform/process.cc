#include "platform/process.h"
#include "platform/process_spawn.h"
#include "platform/group_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace wexa {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr milliseconds kLoginShellLimit{5000};
constexpr std::string_view kPathMarker = "\nWEXA_LOGIN_PATH=";

// Debian 12's <sys/pidfd.h> lacks extern "C", so the call goes through syscall(). -1 on
// kernels without it; callers then poll with waitid instead.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// ---- The search path ------------------------------------------------------------------------

struct SearchPath {
  std::mutex mutex;
  bool loaded = false;
  std::vector<std::filesystem::path> dirs;
};

SearchPath& search_path_state() {
  static SearchPath state;
  return state;
}

// Only absolute entries: an empty or '.' entry means the working folder, and a project must
// not be able to plant its own `./pnpm` there (nor under a relative `node_modules/.bin`).
std::vector<std::filesystem::path> parse_path_list(std::string_view list) {
  std::vector<std::filesystem::path> dirs;
  while (!list.empty()) {
    auto colon = list.find(':');
    auto entry = list.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') dirs.emplace_back(std::string(entry));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string join_path_list(const std::vector<std::filesystem::path>& dirs) {
  std::string out;
  for (const auto& d : dirs) {
    if (!out.empty()) out.push_back(':');
    out += d.native();
  }
  return out;
}

std::string environment_path() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? p : "/usr/local/bin:/usr/bin:/bin";
}

std::optional<std::filesystem::path> login_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && shell[0] == '/') return std::filesystem::path(shell);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_shell != nullptr && pw->pw_shell[0] == '/')
    return std::filesystem::path(pw->pw_shell);
  return std::nullopt;
}

// A program started from a desktop menu has a bare PATH; the user's tools (nvm, pnpm, ~/.local)
// are on the PATH their login shell builds. The shell runs a fixed text: no outside input.
std::string read_login_path() {
  std::string fallback = environment_path();
  auto shell = login_shell();
  if (!shell) return fallback;
  ProcessSpec spec;
  spec.program = *shell;
  spec.args = {"-lc", "printf '\\nWEXA_LOGIN_PATH=%s' \"$PATH\""};
  spec.set_env["PATH"] = fallback;  // also keeps run_process from asking for the search path
  spec.capture_stderr = false;
  spec.timeout = kLoginShellLimit;
  spec.kill_grace = milliseconds(500);
  auto result = run_process(spec);
  if (!result || result->exit_code != 0) return fallback;
  auto at = result->out.rfind(kPathMarker);
  if (at == std::string::npos) return fallback;
  std::string path = result->out.substr(at + kPathMarker.size());
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path.empty() ? fallback : path;
}

std::vector<std::filesystem::path> search_dirs() {
  auto& state = search_path_state();
  std::lock_guard lock(state.mutex);
  if (!state.loaded) {
    state.dirs = parse_path_list(read_login_path());
    state.loaded = true;
  }
  return state.dirs;
}

// ---- Spawning -------------------------------------------------------------------------------

void ignore_sigpipe_once() {
  static std::once_flag once;
  // A child that closes its end of a pipe must give us EPIPE, not end the whole program.
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(std::exchange(o.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

std::expected<Pipe, IoError> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error_from(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// A started child and the parent's ends of its pipes. Later modes (long-running with readers,
// detached) start children the same way and differ only in what they do with these.
struct Child {
  pid_t pid = -1;
  Fd pidfd;  // empty on kernels without pidfd_open
  Fd in, out, err;
};

std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::vector<std::string> env;
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  auto overridden = [&](std::string_view name) {
    if (spec.set_env.contains(std::string(name))) return true;
    for (const auto& u : spec.unset_env)
      if (u == name) return true;
    return name == "PATH" && !spec.set_env.contains("PATH");
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (!overridden(name_of(entry))) env.emplace_back(entry);
  }
  for (const auto& [k, v] : spec.set_env) env.push_back(k + "=" + v);
  if (!spec.set_env.contains("PATH")) env.push_back("PATH=" + join_path_list(search_dirs()));
  return env;
}

std::expected<Child, IoError> spawn_child(const ProcessSpec& spec) {
  ignore_sigpipe_once();
  Pipe in_pipe, out_pipe, err_pipe;
  if (spec.stdin_text) {
    auto p = make_pipe();
    if (!p) return std::unexpected(p.error());
    in_pipe = std::move(*p);
  }
  if (spec.capture_stdout) {
    auto p = make_pipe();
    if (!p) return std::unexpected(p.error());
    out_pipe = std::move(*p);
  }
  if (spec.capture_stderr) {
    auto p = make_pipe();
    if (!p) return std::unexpected(p.error());
    err_pipe = std::move(*p);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_pipe.read) posix_spawn_file_actions_adddup2(&actions, in_pipe.read.get(), 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_pipe.write) posix_spawn_file_actions_adddup2(&actions, out_pipe.write.get(), 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err_pipe.write) posix_spawn_file_actions_adddup2(&actions, err_pipe.write.get(), 2);
  else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (spec.cwd) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
  // Nothing else of ours (vault files, sockets, the watcher) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session and process group: no terminal signals reach it from us, and one kill
  // of the group ends everything it started.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text;
  argv_text.push_back(spec.program.native());
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(spec);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(io_error_from(rc));

  Child child;
  child.pid = pid;
  child.pidfd = Fd(open_pidfd(pid));
  child.in = std::move(in_pipe.write);
  child.out = std::move(out_pipe.read);
  child.err = std::move(err_pipe.read);
  for (const Fd* fd : {&child.in, &child.out, &child.err})
    if (*fd) ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  return child;
}

// ---- Waiting and ending ---------------------------------------------------------------------

// True once `pid` has ended (it stays a zombie, so its id and group id are not reused yet).
bool has_exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits up to `limit` for `pid` to end; true when it has.
bool wait_exit(pid_t pid, int pidfd, milliseconds limit) {
  auto deadline = SteadyClock::now() + limit;
  for (;;) {
    if (has_exited(pid)) return true;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
    if (left <= milliseconds(0)) return false;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, milliseconds(10)));
    }
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// SIGTERM to the group, the grace, SIGKILL to the group; the leader is left to be reaped, and
// only after the SIGKILL, so the group id cannot yet belong to an unrelated new group.
void stop_group(pid_t pid, int pidfd, milliseconds grace) {
  ::kill(-pid, SIGTERM);
  wait_exit(pid, pidfd, grace);
  ::kill(-pid, SIGKILL);
}

// Stops the group, then reaps its leader.
int end_group(pid_t pid, int pidfd, milliseconds grace) {
  stop_group(pid, pidfd, grace);
  return reap(pid);
}

// Reads what is available; false at end of file or on an error.
bool read_some(Fd& fd, std::string& into) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    fd.reset();
    return false;
  }
}

void fill_result(ProcessResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = -1;
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

void set_program_search_path(std::string_view path_list) {
  auto& state = search_path_state();
  std::lock_guard lock(state.mutex);
  state.dirs = parse_path_list(path_list);
  state.loaded = true;
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
  // Outside text must never pick a program by path or pass itself off as an option.
  if (name.empty() || name.find('/') != std::string_view::npos || name.front() == '-' ||
      name.find('\0') != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  std::optional<std::filesystem::path> not_executable;
  for (const auto& dir : search_dirs()) {
    auto candidate = dir / std::string(name);
    struct stat st;
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if ((st.st_mode & 0111) != 0 && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (!not_executable) not_executable = candidate;
  }
  return not_executable;
}

std::expected<ProcessResult, IoError> run_process(const ProcessSpec& spec) {
  auto started = spawn_child(spec);
  if (!started) return std::unexpected(started.error());
  Child& child = *started;
  if (spec.ends_with_host) {
    if (auto told = guard_group_for_host_life(child.pid); !told) {
      end_group(child.pid, child.pidfd ? child.pidfd.get() : -1, spec.kill_grace);
      return std::unexpected(told.error());
    }
  }

  ProcessResult result;
  std::string_view to_write = spec.stdin_text ? std::string_view(*spec.stdin_text) : std::string_view();
  if (child.in && to_write.empty()) child.in.reset();
  std::optional<SteadyClock::time_point> deadline;
  if (spec.timeout) deadline = SteadyClock::now() + *spec.timeout;
  bool exited = false;

  while (!exited) {
    std::vector<pollfd> fds;
    if (child.out) fds.push_back({child.out.get(), POLLIN, 0});
    if (child.err) fds.push_back({child.err.get(), POLLIN, 0});
    if (child.in) fds.push_back({child.in.get(), POLLOUT, 0});
    if (child.pidfd) fds.push_back({child.pidfd.get(), POLLIN, 0});
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<milliseconds>(*deadline - SteadyClock::now());
      if (left <= milliseconds(0)) {
        result.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(left.count()) + 1;
    }
    // Without a pidfd the exit is noticed by a short tick.
    if (!child.pidfd) wait_ms = wait_ms < 0 ? 20 : std::min(wait_ms, 20);
    int n = ::poll(fds.data(), fds.size(), wait_ms);
    if (n < 0 && errno != EINTR) break;
    if (child.out) read_some(child.out, result.out);
    if (child.err) read_some(child.err, result.err);
    if (child.in) {
      ssize_t w = ::write(child.in.get(), to_write.data(), to_write.size());
      if (w > 0) to_write.remove_prefix(static_cast<std::size_t>(w));
      bool retry = w < 0 && (errno == EAGAIN || errno == EINTR);
      // EPIPE: the child stopped reading; the rest of its input no longer matters.
      if (to_write.empty() || (w < 0 && !retry)) child.in.reset();
    }
    exited = has_exited(child.pid);
  }

  // Off the watchdog while the leader still holds the group's id: once it is reaped the id is free.
  auto unguard = [&] {
    if (spec.ends_with_host) unguard_group(child.pid);
  };
  if (result.timed_out) {
    stop_group(child.pid, child.pidfd ? child.pidfd.get() : -1, spec.kill_grace);
  } else {
    // Everything the child wrote is in the pipes now; what its own children may still write
    // is not waited for.
    if (child.out) read_some(child.out, result.out);
    if (child.err) read_some(child.err, result.err);
  }
  unguard();
  fill_result(result, reap(child.pid));
  return result;
}

void kill_process_group(pid_t pid, milliseconds grace) {
  Fd pidfd(open_pidfd(pid));
  end_group(pid, pidfd ? pidfd.get() : -1, grace);
}

std::expected<SpawnedChild, IoError> spawn_piped(const ProcessSpec& spec) {
  ProcessSpec piped = spec;
  piped.stdin_text.reset();
  auto started = spawn_child(piped);
  if (!started) return std::unexpected(started.error());
  SpawnedChild out;
  out.pid = started->pid;
  auto hand_out = [](Fd& fd) {
    if (!fd) return -1;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // The Fd closes its own copy when the Child goes; the caller owns the duplicate.
    return ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  };
  out.out_fd = hand_out(started->out);
  out.err_fd = hand_out(started->err);
  return out;
}

std::expected<pid_t, IoError> spawn_detached(const ProcessSpec& spec) {
  ProcessSpec detached = spec;
  detached.stdin_text.reset();
  detached.capture_stdout = false;
  detached.capture_stderr = false;
  auto started = spawn_child(detached);
  if (!started) return std::unexpected(started.error());
  // Nobody waits for the program, so a thread of its own takes its exit status; otherwise each
  // closed terminal would stay a zombie for as long as Wexa runs.
  const pid_t pid = started->pid;
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace wexa
