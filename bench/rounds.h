#pragma once
// What the git benchmarks share: a home of their own for git, a set-up script run by argv, and
// rounds of timed runs printed as median, mean and minimum.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace wexa::bench {

/// Points HOME at a fresh folder of `tmp` whose git configuration names a user and the main
/// branch, so git reads nothing of the machine's.
inline void own_git_home(const testing::TempDir& tmp) {
  tmp.write("home/.gitconfig", "[user]\n\tname = Bench\n\temail = bench@example.invalid\n"
                               "[init]\n\tdefaultBranch = main\n[commit]\n\tgpgsign = false\n");
  ::setenv("HOME", (tmp / "home").c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
}

/// Runs a set-up script with /bin/sh in `cwd`; false (and the script's stderr printed) when it fails.
inline bool sh(const std::filesystem::path& cwd, const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  spec.cwd = cwd;
  auto done = run_process(spec);
  if (!done || done->exit_code != 0) {
    std::fprintf(stderr, "setup failed: %s\n", done ? done->err.c_str() : done.error().text.c_str());
    return false;
  }
  return true;
}

/// Milliseconds of each run, sorted. Each round runs every one once, so a busy machine weighs on
/// them alike; one round first warms the file system cache and git's index.
inline std::vector<std::vector<double>> time_rounds(const std::vector<std::function<void()>>& runs, int rounds) {
  std::vector<std::vector<double>> ms(runs.size());
  for (const auto& run : runs) run();
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      auto start = std::chrono::steady_clock::now();
      runs[k]();
      ms[k].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  for (auto& m : ms) std::sort(m.begin(), m.end());
  return ms;
}

inline void print_rounds(const char* name, const std::vector<double>& ms) {
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("%-40s median %8.2f ms  mean %8.2f ms  min %8.2f ms\n", name, ms[ms.size() / 2], sum / ms.size(),
              ms[0]);
}

}  // namespace wexa::bench
