// Figures for the note index: scan_notes over the sized vault of 5,000 notes in about 1,500
// folders, in git (bench/gen_vault.h), warm and cold, beside a plain loop reading the first 8 KiB
// of the same files, run by turns. A scan's time is that of its answer in the form a host sends,
// let go of again. A scan takes a note that is as the last scan read it from what that scan
// kept; the cold runs and the "nothing kept" warm runs let go of it first, so they read and
// parse every note.
// Aim: cold under 1.5 s; warm within 1.0x the plain read. The CPU time (user + system, all
// threads) of each warm run is printed too: a loaded machine disturbs it less than the wall
// clock, and it shows how much work the scan does beyond the reads.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/gen_vault.h"
#include "bench/rounds.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"
#include "vault/scan_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 5000;
constexpr int kRounds = 5;

double cpu_seconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(use.ru_utime) + s(use.ru_stime);
}

double seconds(const std::function<void()>& step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Asks the kernel to drop the cached pages of each file; false when it refuses.
bool drop_cached_pages(const std::vector<std::string>& files) {
  ::sync();
  bool ok = true;
  for (const auto& f : files) {
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) ok = false;
    if (fd >= 0) ::close(fd);
  }
  return ok;
}

void plain_heads(const std::vector<std::string>& files) {
  char buf[8192];
  for (const auto& f : files) {
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, buf, sizeof buf) < 0) std::perror("plain read");
    if (fd >= 0) ::close(fd);
  }
}

void report(const char* what, std::vector<double> s) {
  std::sort(s.begin(), s.end());
  std::printf("%-40s best %8.1f ms   median %8.1f ms\n", what, s.front() * 1e3, s[s.size() / 2] * 1e3);
}

}  // namespace

int main() {
  wexa::testing::TempDir tmp;
  wexa::bench::own_git_home(tmp);
  const std::filesystem::path vault = tmp / "vault";
  std::vector<std::string> files;
  wexa::bench::generate_sized_vault(vault, kNotes);
  const auto written = Clock::now();
  if (!wexa::bench::sh(vault, "git init -q && git add -A && git commit -qm notes")) return 1;
  for (const auto& e : std::filesystem::recursive_directory_iterator(vault))
    if (e.is_regular_file() && e.path().extension() == ".md") files.push_back(e.path().string());
  wexa::set_open_project(vault, std::nullopt);
  const auto root = vault.string();
  // The answer's notes are counted once, at the end: reading the answer back is the page's work.
  std::optional<wexa::Result> last;
  auto scan = [&] { last = wexa::scan_notes(root); };

  std::printf("%d notes of 2 to 20 KB with 5 front-matter keys, in about 1,500 folders, in git, in %s\n", kNotes, root.c_str());
  std::vector<double> cold_scan, cold_plain;
  bool dropped = true;
  for (int r = 0; r < kRounds; ++r) {
    dropped = drop_cached_pages(files) && dropped;
    wexa::forget_scanned_notes();
    cold_scan.push_back(seconds(scan));
    dropped = drop_cached_pages(files) && dropped;
    cold_plain.push_back(seconds([&] { plain_heads(files); }));
  }
  std::vector<double> unkept_scan, unkept_plain;
  for (int r = 0; r < kRounds; ++r) {
    wexa::forget_scanned_notes();
    unkept_scan.push_back(seconds(scan));
    unkept_plain.push_back(seconds([&] { plain_heads(files); }));
  }
  // A note is kept only once its file was written more than 2 seconds before it is read, so the
  // scan before these, made past that, keeps every note.
  std::this_thread::sleep_until(written + std::chrono::milliseconds(2100));
  scan();
  std::vector<double> warm_scan, warm_plain, cpu_scan, cpu_plain;
  for (int r = 0; r < kRounds; ++r) {
    double cpu = cpu_seconds();
    warm_scan.push_back(seconds(scan));
    cpu_scan.push_back(cpu_seconds() - cpu);
    cpu = cpu_seconds();
    warm_plain.push_back(seconds([&] { plain_heads(files); }));
    cpu_plain.push_back(cpu_seconds() - cpu);
  }
  const std::size_t count = *last ? wexa::answer_value(**last).size() : 0;
  if (count != static_cast<std::size_t>(kNotes)) std::printf("scan listed %zu notes, not %d\n", count, kNotes);
  if (dropped) {
    std::printf("cold: file pages dropped with posix_fadvise before each run (folder entries stay cached)\n");
    report("scan_notes, cold", cold_scan);
    report("plain 8 KiB head reads, cold", cold_plain);
  } else {
    std::printf("cold: the page cache could not be dropped here; no cold figures\n");
  }
  report("scan_notes, warm, nothing kept", unkept_scan);
  report("plain 8 KiB head reads, warm", unkept_plain);
  std::printf("warm ratio scan/plain, nothing kept: %.2f\n", *std::min_element(unkept_scan.begin(), unkept_scan.end()) /
                                                             *std::min_element(unkept_plain.begin(), unkept_plain.end()));
  report("scan_notes, warm", warm_scan);
  report("plain 8 KiB head reads, warm", warm_plain);
  report("scan_notes, warm, CPU time", cpu_scan);
  report("plain 8 KiB head reads, warm, CPU time", cpu_plain);
  std::printf("warm ratio scan/plain: %.2f\n", *std::min_element(warm_scan.begin(), warm_scan.end()) /
                                               *std::min_element(warm_plain.begin(), warm_plain.end()));
  return 0;
}
