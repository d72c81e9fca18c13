// Figures for planning a theme update: a 2,000-file release (about 24 MB unpacked) over a site
// where 200 text files changed on both sides and merge cleanly, planned with plan_theme_update
// beside 200 bare `git merge-file -p` runs on the same texts.
// Aims: <= 1.2x the bare runs + 100 ms; peak RSS <= 3x the unpacked release + 64 MiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "theme_update/merge_plan.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 2000;
constexpr int kBothChanged = 200;
constexpr std::size_t kLines = 400;  // about 12 KB a file

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string text(int file, const std::string& first, const std::string& last) {
  std::string out = first + "\n";
  for (std::size_t i = 1; i + 1 < kLines; ++i)
    out += "export const value" + std::to_string(i) + " = " + std::to_string(file * 31 + i) + ";\n";
  return out + last + "\n";
}

}  // namespace

int main() {
  wexa::ReleaseFiles base, site, release;
  std::size_t unpacked = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = "src/part" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".ts";
    base[path] = text(i, "// base", "// end");
    if (i < kBothChanged) {
      site[path] = text(i, "// user", "// end");
      release[path] = text(i, "// base", "// theme");
    } else {
      site[path] = base[path];
      release[path] = i % 2 ? text(i, "// base", "// theme") : base[path];
    }
    unpacked += release[path].size();
  }
  std::printf("%-34s %9d files, %.1f MB unpacked, %d changed on both sides\n", "release", kFiles, unpacked / 1e6,
              kBothChanged);

  // The search path comes from the login shell once per process, as at the app's start.
  auto git = wexa::find_program("git");
  if (!git) {
    std::printf("git not found\n");
    return 1;
  }
  const double before_mb = peak_rss_mb();
  auto start = Clock::now();
  auto plan = wexa::plan_theme_update(site, base, release);
  const double plan_ms = ms_since(start);
  int merged = 0;
  for (const auto& e : plan.entries) merged += e.kind == wexa::PlanEntryKind::Merged;
  std::printf("%-34s %9.1f ms  (%zu entries, %d merged)\n", "plan_theme_update", plan_ms, plan.entries.size(), merged);
  const double peak_mb = peak_rss_mb();

  // The same merges as bare git runs on files written beforehand.
  wexa::testing::TempDir dir;
  for (int i = 0; i < kBothChanged; ++i) {
    const std::string path = "src/part" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".ts";
    dir.write(std::to_string(i) + "/ours", site[path]);
    dir.write(std::to_string(i) + "/base", base[path]);
    dir.write(std::to_string(i) + "/theirs", release[path]);
  }
  start = Clock::now();
  int clean = 0;
  for (int i = 0; i < kBothChanged; ++i) {
    wexa::ProcessSpec spec;
    spec.program = *git;
    spec.args = {"merge-file", "-p", "--quiet", "ours", "base", "theirs"};
    spec.cwd = dir / std::to_string(i);
    auto done = wexa::run_process(spec);
    clean += done && done->exit_code == 0;
  }
  const double bare_ms = ms_since(start);
  start = Clock::now();
  int texts = 0;
  for (int i = 0; i < kBothChanged; ++i) {
    const std::string path = "src/part" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".ts";
    texts += wexa::merge_texts(site[path], base[path], release[path]).has_value();
  }
  std::printf("%-34s %9.1f ms  (%d clean)\n", "200 x merge_texts", ms_since(start), texts);
  std::printf("%-34s %9.1f ms  (%d clean)\n", "200 x git merge-file", bare_ms, clean);
  std::printf("%-34s %9.2f      (aim: plan <= 1.2 x bare + 100 ms = %.1f ms)\n", "ratio", plan_ms / bare_ms,
              1.2 * bare_ms + 100);
  std::printf("%-34s %9.1f MB  (before planning %.1f MB; aim <= %.1f MB)\n", "peak RSS", peak_mb, before_mb,
              3 * unpacked / 1048576.0 + 64);
  return 0;
}
