// git_conflicts on a merge with 50 conflicted 100 KB text files and one conflicted 20 MB
// binary, beside the bare git runs it needs (`ls-files -u`, then `show` of both sides of each
// file, one after another). git_conflicts reads up to four files at a time. Target: within 1.2x
// those runs, plus 20 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "git/conflict_state.h"
#include "bench/rounds.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using wexa::bench::sh;
constexpr int kRounds = 9;
constexpr int kFiles = 50;

}  // namespace

int main() {
  wexa::testing::TempDir tmp;
  wexa::bench::own_git_home(tmp);
  const auto repo = tmp.mkdir("site");
  // 100 KB per file: 1,600 lines of 64 bytes; both branches change the first line.
  if (!sh(repo,
          fmt::format("git init -q && mkdir notes && line=$(printf '%063d' 0) && "
                      "for i in $(seq 1600); do echo \"$line\"; done > base.txt && "
                      "for f in $(seq {0}); do cp base.txt notes/n$f.md; done && rm base.txt && "
                      "head -c 20971520 /dev/urandom > big.bin && git add -A && git commit -qm base && "
                      "git checkout -qb other && for f in $(seq {0}); do sed -i '1s/.*/other/' notes/n$f.md; done && "
                      "head -c 20971520 /dev/urandom > big.bin && git commit -qam other && git checkout -q main && "
                      "for f in $(seq {0}); do sed -i '1s/.*/main/' notes/n$f.md; done && "
                      "head -c 20971520 /dev/urandom > big.bin && git commit -qam main && "
                      "{{ git merge -q other >/dev/null 2>&1 || true; }}",
                      kFiles)))
    return 1;
  wexa::set_open_project(tmp.path(), std::nullopt);
  auto git = wexa::find_program("git");
  if (!git) {
    std::fprintf(stderr, "git not found\n");
    return 1;
  }
  std::vector<std::string> paths = {"big.bin"};
  for (int f = 1; f <= kFiles; ++f) paths.push_back(fmt::format("notes/n{}.md", f));
  auto bare = [&] {
    wexa::ProcessSpec spec;
    spec.program = *git;
    spec.cwd = repo;
    spec.args = {"ls-files", "-u", "-z"};
    (void)wexa::run_process(spec);
    for (const auto& p : paths)
      for (int stage : {2, 3}) {
        spec.args = {"show", fmt::format(":{}:{}", stage, p)};
        (void)wexa::run_process(spec);
      }
  };
  std::size_t files = 0;
  std::uint64_t regions = 0;
  auto ms = wexa::bench::time_rounds({bare, [&] {
                           auto state = wexa::git_conflicts(repo.string());
                           files = state->files.size();
                           regions = 0;
                           for (const auto& f : state->files) regions += f.regions;
                         }},
                         kRounds);
  std::printf("git_conflicts bench: %d conflicted 100 KB notes and one 20 MB binary (%zu files, %llu regions read)\n",
              kFiles, files, static_cast<unsigned long long>(regions));
  wexa::bench::print_rounds("ls-files -u + 2 show per file (bare)", ms[0]);
  wexa::bench::print_rounds("git_conflicts", ms[1]);
  const double limit = ms[0][ms[0].size() / 2] * 1.2 + 20;
  std::printf("target: median within %.2f ms (1.2x bare + 20 ms): %s\n", limit,
              ms[1][ms[1].size() / 2] <= limit ? "met" : "missed");
  return 0;
}
