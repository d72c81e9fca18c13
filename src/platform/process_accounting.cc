/*
 * Answers each query from a fresh walk of /proc, or for a single process from its one stat file.
 * Both group queries go through for_each_member, which reads and parses each process's stat text
 * and hands over those of the wanted group; one caller sums CPU ticks and I/O calls, the other
 * looks for a state that is not dead. Processes can vanish between the listing and the read, so an
 * entry that cannot be read or parsed is skipped.
 */
#include "platform/process_accounting.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wexa {
namespace {

std::atomic<bool> g_fails{false};

std::optional<std::string> slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct StatFields {
  char state = 0;
  long pgrp = -1;
  std::uint64_t ticks = 0;
};

// The name in parentheses may hold spaces and ')' itself, so the fields are counted from the
// last ')': state is field 3, pgrp 5, utime 14, stime 15.
std::optional<StatFields> parse_stat(const std::string& text) {
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  StatFields f;
  // For "12 (a) b) S 1 12 ..." the text after the last ')' starts at "S", so n begins at 3 and the
  // group, 12, is read at n == 5.
  for (int n = 3; n <= 15 && rest >> field; ++n) {
    if (n == 3) f.state = field.empty() ? 0 : field[0];
    if (n == 5) f.pgrp = std::stol(field);
    if (n == 14 || n == 15) f.ticks += std::stoull(field);
  }
  // Still -1 when the text ended before field 5.
  if (f.pgrp < 0) return std::nullopt;
  return f;
}

std::uint64_t io_value(const std::string& text, std::string_view key) {
  auto at = text.find(std::string(key) + ": ");
  if (at == std::string::npos) return 0;
  std::uint64_t v = 0;
  const char* begin = text.data() + at + key.size() + 2;
  // Stops at the first character that is not a digit; v stays 0 when there is no number.
  std::from_chars(begin, text.data() + text.size(), v);
  return v;
}

// Calls `each` with the /proc folder and stat fields of every process of group `pgid`.
template <class Each>
void for_each_member(pid_t pgid, Each each) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only all-digit names are processes; this also passes over "self", which would count one
    // process twice.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = slurp(it->path() / "stat");
    if (!stat) continue;
    std::optional<StatFields> f;
    // stol and stoull throw on a field that is not a number.
    try {
      f = parse_stat(*stat);
    } catch (...) {
      continue;
    }
    if (f && f->pgrp == pgid) each(it->path(), *f);
  }
}

}  // namespace

void set_accounting_fails(bool fails) { g_fails = fails; }

std::optional<GroupUsage> measure_group(pid_t pgid) {
  if (g_fails || pgid <= 0) return std::nullopt;
  static const long ticks_per_second = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
  GroupUsage usage;
  bool any = false;
  for_each_member(pgid, [&](const std::filesystem::path& dir, const StatFields& f) {
    // At 100 ticks per second a tick is 10,000,000 ns, so 250 ticks add 2.5 s.
    usage.cpu += std::chrono::nanoseconds(f.ticks * (1000000000ull / static_cast<std::uint64_t>(ticks_per_second)));
    // A member whose io file cannot be read still counts, with its CPU time alone.
    if (auto io = slurp(dir / "io")) usage.io_ops += io_value(*io, "syscr") + io_value(*io, "syscw");
    any = true;
  });
  if (!any) return std::nullopt;
  return usage;
}

bool group_has_live_members(pid_t pgid) {
  if (pgid <= 0) return false;
  bool live = false;
  for_each_member(pgid, [&](const std::filesystem::path&, const StatFields& f) {
    if (f.state != 'Z' && f.state != 'X') live = true;
  });
  return live;
}

bool main_thread_ended(pid_t pid) {
  if (pid <= 0) return false;
  auto stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  try {
    auto f = parse_stat(*stat);
    return f && (f->state == 'Z' || f->state == 'X');
  } catch (...) {
    return false;
  }
}

}  // namespace wexa
