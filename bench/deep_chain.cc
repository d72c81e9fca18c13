// Figures for a chain of folders 10,000 deep, as a cloned repository can hold in a few KB: the
// time and peak memory of each walk, copy and move over it, each run in a child process of its
// own so its peak is its own. The walks stop at the depth bound; the copy and the move refuse.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/process.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/move_copy.h"
#include "vault/notes_scan.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDepth = 10000;

// Makes the chain by descriptor, one level at a time: its paths are far longer than PATH_MAX.
bool make_chain(const fs::path& top) {
  if (::mkdir(top.c_str(), 0755) != 0) return false;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; fd >= 0 && level < kDepth; ++level) {
    int note = ::openat(fd, "n.md", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (note >= 0) {
      (void)!::write(note, "# n\n", 4);
      ::close(note);
    }
    int next = -1;
    if (level + 1 < kDepth && ::mkdirat(fd, "d", 0755) == 0) next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = level + 1 < kDepth ? next : 0;
  }
  return fd == 0;
}

// Runs `step` in a child process; prints its time, its peak resident memory and what it said.
void measure(const char* name, const std::function<std::string()>& step) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string said = step();
    (void)!::write(pipe_fds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const char* end = WIFSIGNALED(status) ? " (killed by a signal)" : "";
  std::printf("%-34s %9.1f ms  peak %7.1f MB  %s%s\n", name, ms, static_cast<double>(usage.ru_maxrss) / 1024.0,
              said.c_str(), end);
}

template <typename Reply>
std::string size_of(const Reply& r) {
  if (!r) return "error: " + r.error();
  return "reply " + std::to_string(wexa::encoded_value(r).value_or("").size() / 1024) + " KB";
}

std::string answer_of(const wexa::Result& r) { return r ? "answered " + r->dump() : "refused: " + r.error(); }

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  const fs::path top = vault / "deep";
  if (!make_chain(top)) {
    std::puts("could not make the chain");
    return 1;
  }
  vault.mkdir("elsewhere");
  wexa::set_open_project(vault.path(), std::nullopt);
  const std::string root = vault.path().string();
  std::printf("a chain of %d folders with a note in each\n", kDepth);
  measure("nothing (the child's own start)", [] { return std::string(); });
  measure("list_vault", [&] { return size_of(wexa::list_vault(root, false)); });
  measure("scan_notes", [&] { return size_of(wexa::scan_notes(root)); });
  measure("read_notes", [&] { return size_of(wexa::read_notes(root)); });
  measure("duplicate_folder of its top", [&] { return answer_of(wexa::duplicate_folder(root, top.string())); });
  measure("move_folder of its top", [&] {
    return answer_of(wexa::move_folder(root, top.string(), (vault / "elsewhere").string()));
  });
  // The temporary folder's own removal goes by path, which the chain's length defeats.
  if (auto rm = wexa::find_program("rm")) {
    wexa::ProcessSpec spec{.program = *rm, .args = {"-rf", "--", top.string()}};
    (void)wexa::run_process(spec);
  }
  return 0;
}
