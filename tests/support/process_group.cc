#include "tests/support/process_group.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace wexa::testing {

namespace {

// A file of /proc/<pid>/, or nothing when the process ended between the listing and the read
// ("No such process").
std::optional<std::string> proc_file(const char* pid, const char* name) {
  std::ifstream in(std::string("/proc/") + pid + "/" + name);
  if (!in) return std::nullopt;
  try {
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

struct ProcStat {
  char state = 0;
  long pgrp = 0;
};

std::optional<ProcStat> proc_stat(const char* pid) {
  auto stat = proc_file(pid, "stat");
  if (!stat) return std::nullopt;
  // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
  auto close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return std::nullopt;
  std::istringstream fields(stat->substr(close + 2));
  ProcStat out;
  long ppid = 0;
  fields >> out.state >> ppid >> out.pgrp;
  return out;
}

bool has_ended(const ProcStat& st) { return st.state == 'Z' || st.state == 'X'; }

// Calls `visit` with the name of every process listed in /proc.
template <typename Visit>
void each_process(Visit visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (dirent* e = ::readdir(proc))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') visit(e->d_name);
  ::closedir(proc);
}

}  // namespace

int live_group_members(pid_t pgid) {
  int count = 0;
  each_process([&](const char* pid) {
    auto st = proc_stat(pid);
    if (st && st->pgrp == pgid && !has_ended(*st)) ++count;
  });
  return count;
}

pid_t group_of_process_with(std::string_view needle) {
  pid_t found = 0;
  each_process([&](const char* pid) {
    auto cmdline = proc_file(pid, "cmdline");
    if (!cmdline || cmdline->find(needle) == std::string::npos) return;
    auto st = proc_stat(pid);
    if (st && !has_ended(*st)) found = static_cast<pid_t>(st->pgrp);
  });
  return found;
}

bool group_ends(pid_t pgid) {
  for (int i = 0; i < 500; ++i) {
    if (live_group_members(pgid) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace wexa::testing
