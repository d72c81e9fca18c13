// search_notes beside ripgrep on real-sized notes: the sized vault of 5,000 notes in about 1,500
// folders, in git (bench/gen_vault.h), or every .md under SOURCE_FOLDER copied into numbered
// folders until there are at least 5,000 files, with node_modules path parts renamed (the search
// skips them) and dot-names left out. For a common and a rare word it prints search_notes ms (in
// process, limit 500) beside its peer, `rg -il --glob '*.{md,mdx,markdown}' WORD` with its
// default threads (and rg -j1 for reference), run by turns in rounds so a busy machine weighs on
// them alike: the median of each, the median of the rounds' own ratios, the CPU time (user +
// system) each spent per run, which a loaded machine disturbs less than the wall clock, and
// whether both found the same files (the search asked once without a limit).
// Targets: at most 1.0 x rg for the common word, 0.8 x for the rare one.
//   bench_search_vs_rg [SOURCE_FOLDER [COMMON_WORD RARE_WORD]]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/gen_vault.h"
#include "bench/rounds.h"
#include "links/search_notes.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kLeastFiles = 5000;

constexpr int kRounds = 15;

double cpu_ms(int who) {
  rusage use{};
  ::getrusage(who, &use);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One timed run: wall ms, and CPU ms of this process (`who` RUSAGE_SELF) or of the children
// waited for (RUSAGE_CHILDREN).
struct Timed {
  std::vector<double> wall, cpu;
  void run(const std::function<void()>& step, int who) {
    const double cpu_before = cpu_ms(who);
    const auto start = Clock::now();
    step();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    cpu.push_back(cpu_ms(who) - cpu_before);
  }
};

std::vector<fs::path> markdown_below(const fs::path& source) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const auto rel = fs::relative(it->path(), source);
    if (std::any_of(rel.begin(), rel.end(), [](const fs::path& p) { return p.string().starts_with('.'); })) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".md") out.push_back(rel);
  }
  return out;
}

fs::path renamed(const fs::path& rel) {
  fs::path out;
  for (const auto& part : rel) out /= part == "node_modules" ? fs::path("nm") : part;
  return out;
}

// Runs the program with its output thrown away; answers false when it could not run.
bool run_quiet(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

// The files `rg args` names, one a line.
std::size_t rg_files(const fs::path& rg, const std::vector<std::string>& args) {
  wexa::ProcessSpec spec;
  spec.program = rg.string();
  spec.args = args;
  auto done = wexa::run_process(spec);
  if (!done) return 0;
  return static_cast<std::size_t>(std::count(done->out.begin(), done->out.end(), '\n'));
}

// The notes search_notes finds, asked without a limit.
std::size_t searched_files(const fs::path& vault, const std::string& word) {
  auto answer = wexa::search_notes(vault.string(), word, 1u << 30);
  if (!answer) return 0;
  std::vector<std::string> paths;
  for (const auto& hit : *answer) paths.push_back(hit.value("path", ""));
  std::sort(paths.begin(), paths.end());
  return static_cast<std::size_t>(std::unique(paths.begin(), paths.end()) - paths.begin());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string common = argc > 3 ? argv[2] : "the";
  const std::string rare = argc > 3 ? argv[3] : argc > 1 ? "deprecated" : "hydration";
  const auto rg = wexa::find_program("rg");
  if (!rg) {
    std::printf("ripgrep (rg) is not installed; run scripts/setup.sh\n");
    return 1;
  }
  wexa::testing::TempDir corpus;
  std::size_t count = 0;
  std::uintmax_t bytes = 0;
  if (argc > 1) {
    const fs::path source = argv[1];
    const auto files = markdown_below(source);
    if (files.empty()) {
      std::printf("no .md files under %s\n", source.c_str());
      return 1;
    }
    for (int round = 0; count < kLeastFiles; ++round)
      for (const auto& rel : files) {
        const fs::path to = corpus / std::to_string(round) / renamed(rel);
        fs::create_directories(to.parent_path());
        fs::copy_file(source / rel, to, fs::copy_options::overwrite_existing);
        bytes += fs::file_size(to);
        ++count;
      }
    std::printf("corpus: %zu files, %.1f MB (from %zu .md files under %s)\n", count, bytes / 1e6, files.size(),
                source.c_str());
  } else {
    wexa::bench::own_git_home(corpus);
    const fs::path vault = corpus / "vault";
    wexa::bench::generate_sized_vault(vault, kLeastFiles);
    if (!wexa::bench::sh(vault, "git init -q && git add -A && git commit -qm notes")) return 1;
    for (const auto& e : fs::recursive_directory_iterator(vault))
      if (e.is_regular_file() && e.path().extension() == ".md") bytes += e.file_size(), ++count;
    std::printf("corpus: the sized vault, %zu notes, %.1f MB, in git\n", count, bytes / 1e6);
  }
  const fs::path searched = argc > 1 ? corpus.path() : corpus / "vault";
  wexa::set_open_project(searched, std::nullopt);

  for (const auto& word : {common, rare}) {
    std::size_t hits = 0;
    const std::vector<std::string> base = {"-il", "--glob", "*.{md,mdx,markdown}", word, searched.string()};
    std::vector<std::string> one = base;
    one.insert(one.begin(), "-j1");
    auto ours = [&] {
      auto answer = wexa::search_notes(searched.string(), word, 500);
      hits = answer ? answer->size() : 0;
    };
    ours();
    run_quiet(rg->string(), base);
    Timed us, rgn, rg1;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      us.run(ours, RUSAGE_SELF);
      rgn.run([&] { run_quiet(rg->string(), base); }, RUSAGE_CHILDREN);
      rg1.run([&] { run_quiet(rg->string(), one); }, RUSAGE_CHILDREN);
      ratios.push_back(us.wall.back() / rgn.wall.back());
    }
    std::printf("%-12s search_notes %.1f ms (%zu hits) | rg -il %.1f ms (x%.2f, rounds' ratio x%.2f) | rg -il -j1 %.1f ms "
                "(x%.2f)\n",
                ("\"" + word + "\"").c_str(), median(us.wall), hits, median(rgn.wall), median(us.wall) / median(rgn.wall),
                median(ratios), median(rg1.wall), median(us.wall) / median(rg1.wall));
    std::printf("%-12s CPU per run: search_notes %.1f ms | rg -il %.1f ms (x%.2f) | rg -il -j1 %.1f ms\n", "",
                median(us.cpu), median(rgn.cpu), median(us.cpu) / median(rgn.cpu), median(rg1.cpu));
    const std::size_t ours_found = searched_files(searched, word), rg_found = rg_files(*rg, base);
    std::printf("%-12s files found: search_notes %zu, rg -il %zu%s\n", "", ours_found, rg_found,
                ours_found == rg_found ? " (the same count)" : " (DIFFERENT)");
  }
  std::printf("targets: at most x1.0 of rg -il with its default threads for the common word, x0.8 for the rare one\n");
  return 0;
}
