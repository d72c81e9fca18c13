// git_status on a repository of 10,000 tracked files with 1,000 modified and 100 untracked,
// with and without a content folder, beside a direct `git status --porcelain=v2 --branch -z`.
// Target: git_status within 1.3x the direct run, plus 10 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "git/status.h"
#include "bench/rounds.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using wexa::bench::sh;
constexpr int kRounds = 20;

}  // namespace

int main() {
  wexa::testing::TempDir tmp;
  wexa::bench::own_git_home(tmp);
  const auto repo = tmp.mkdir("site");
  // Builds the state in three steps. 100 folders of 100 notes are committed, which makes the
  // 10,000 tracked files; a line is then appended to each note in d0 to d9, 10 x 100 = 1,000
  // modified; last come 100 new pages that are never added. The edits lie inside src/content and
  // the new pages outside it, so a content folder has something to tell apart.
  if (!sh(repo,
          "git init -q && mkdir -p src/content src/pages && "
          "for d in $(seq 0 99); do mkdir -p src/content/d$d; for f in $(seq 0 99); do "
          "echo \"note $d $f\" > src/content/d$d/n$f.md; done; done && git add -A && git commit -qm base && "
          "for d in $(seq 0 9); do for f in $(seq 0 99); do echo edit >> src/content/d$d/n$f.md; done; done && "
          "for i in $(seq 0 99); do echo new > src/pages/new$i.astro; done"))
    return 1;
  // The open project is the temporary folder, one level above the repository.
  wexa::set_open_project(tmp.path(), std::nullopt);
  auto git = wexa::find_program("git");
  if (!git) {
    std::fprintf(stderr, "git not found\n");
    return 1;
  }
  // Built once, ahead of the timing, so a direct round pays for the process run and not for
  // putting its arguments together.
  wexa::ProcessSpec direct;
  direct.program = *git;
  direct.args = {"status", "--porcelain=v2", "--branch", "-z"};
  direct.cwd = repo;

  const auto root = repo.string();
  const auto content = (repo / "src" / "content").string();
  std::size_t changes = 0;
  // The order of these three steps fixes the indexes below: ms[0] is the direct run, ms[1] the
  // call without content, ms[2] the call with it. `changes` keeps the count of the last round.
  auto ms = wexa::bench::time_rounds({[&] { (void)wexa::run_process(direct); },
                         [&] { changes = wexa::git_status(root, std::nullopt)->changes.size(); },
                         [&] { (void)wexa::git_status(root, content); }},
                         kRounds);
  const auto& plain = ms[0];
  const auto& bare = ms[1];
  const auto& filtered = ms[2];
  std::printf("git_status bench: 10000 tracked, 1000 modified, 100 untracked (%zu changes listed)\n", changes);
  wexa::bench::print_rounds("git status --porcelain=v2 (direct)", plain);
  wexa::bench::print_rounds("git_status without content", bare);
  wexa::bench::print_rounds("git_status with content", filtered);
  // The middle element is taken as the median, so each list has to be in ascending order here. A
  // direct median of 20 ms allows 20 x 1.3 + 10 = 36 ms.
  const double limit = plain[plain.size() / 2] * 1.3 + 10;
  std::printf("target: median within %.2f ms (1.3x direct + 10 ms): without content %s, with content %s\n", limit,
              bare[bare.size() / 2] <= limit ? "met" : "missed", filtered[filtered.size() / 2] <= limit ? "met" : "missed");
  return 0;
}
