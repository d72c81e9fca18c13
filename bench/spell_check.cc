// Figures for spelling: the dictionary build, checking a 10,000-word note in process and over
// `wexa-headless --stdio`, and one suggestion.
// Aims: build <= 100 ms; >= 1 M words/s in process; >= 300 k words/s over stdio; suggest <= 50 ms.
// Usage: bench_spell_check [path to wexa-headless] (default: ../src/hosts/wexa-headless beside this program)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/spell_dictionary.h"
#include "media/spelling.h"
#include "shell/app.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. It needs at least one
// sample; for an even count it gives the upper middle one, such as index 4 of 8 suggestions.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A note's worth of prose: common words, names, numbers, apostrophes and a typo now and then.
std::vector<std::string> note_words(std::size_t count) {
  const char* words[] = {"the",      "quick",   "brown",     "fox",      "jumps",   "over",    "lazy",   "dog",
                         "Astro",    "builds",  "static",    "websites", "from",    "Markdown", "notes", "and",
                         "don’t",    "forget",  "frontmatter", "every",  "page",    "needs",   "a",      "title",
                         "teh",      "writing", "publishing", "changes", "through", "git",     "1st",    "houses",
                         "recieve",  "images",  "shrunk",    "before",   "upload",  "it's",    "Wexa",   "running"};
  std::vector<std::string> out;
  // 7 shares no factor with the 40 words, so each run of 40 uses every word once, and `i / 40`
  // shifts the next run by one: i = 0 gives "the", i = 1 "dog", i = 40 "quick".
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(words[(i * 7 + i / 40) % std::size(words)]);
  return out;
}

struct Host {
  pid_t pid = -1;
  FILE* in = nullptr;
  FILE* out = nullptr;
};

// Starts the program with its stdin and stdout on two pipes and returns the parent's ends as
// buffered streams, which the caller closes before it reaps the pid.
Host start_host(const std::string& program, const std::string& config) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    // The child must not keep the write end of its own stdin, or it would never see end of input
    // when the parent closes its side.
    close(to_child[1]);
    close(from_child[0]);
    execl(program.c_str(), program.c_str(), "--stdio", "--config-dir", config.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. `_exit` skips the stdio flush, so output still buffered from
    // the parent is not printed twice; the parent then reads end of file and round_trip returns
    // false.
    _exit(127);
  }
  // With the parent's copy of the child's write end closed, a host that dies shows as end of file
  // instead of a read that blocks for good.
  close(to_child[0]);
  close(from_child[1]);
  return {pid, fdopen(to_child[1], "w"), fdopen(from_child[0], "r")};
}

// Sends one spell_check and waits for its answer line.
bool round_trip(Host& host, int id, const std::string& words_json) {
  // A request is one line, so `words_json` must hold no raw line break; `dump()` without an indent
  // gives none.
  std::fprintf(host.in, "{\"id\":%d,\"cmd\":\"spell_check\",\"args\":{\"words\":%s}}\n", id, words_json.c_str());
  // The stream to a pipe is buffered; without the flush the request could stay here while both
  // sides wait.
  std::fflush(host.in);
  std::string line;
  // `c` is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(host.out)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    // Parsing without exceptions turns a line that is not JSON into a discarded value, which fails
    // `is_object()` and is skipped, as is an object with another id.
    auto answer = nlohmann::json::parse(line, nullptr, false);
    if (answer.is_object() && answer.value("id", -1) == id) return answer.contains("ok");
    line.clear();
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  wexa::testing::TempDir config;
  wexa::App app;
  app.data_dir = config.path();

  std::vector<double> builds;
  for (int i = 0; i < 7; ++i) {
    // Dropping the dictionary first makes every round time a full build, not a lookup of the one
    // already loaded.
    wexa::drop_spell_dictionary();
    auto start = Clock::now();
    if (!wexa::load_spell_dictionary(app)) return 1;
    builds.push_back(ms_since(start));
  }
  std::printf("%-40s %9.1f ms (median of %zu)\n", "dictionary build", median(builds), builds.size());

  const auto words = note_words(10000);
  // The call before the clock starts keeps first-use costs out of the figure; the timed rounds
  // then check 40 x 10,000 = 400,000 words.
  constexpr int kRounds = 40;
  (void)wexa::spell_check(words, app);
  auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) (void)wexa::spell_check(words, app);
  double secs = ms_since(start) / 1000.0;
  std::printf("%-40s %9.0f words/s\n", "check, in process (10,000-word note)", words.size() * kRounds / secs);

  std::vector<double> suggests;
  for (const char* typo : {"teh", "recieve", "wrting", "publsihing", "hoose", "definately", "seperate", "occured"}) {
    auto s = Clock::now();
    (void)wexa::spell_suggest(typo, app);
    suggests.push_back(ms_since(s));
  }
  std::printf("%-40s %9.1f ms (median of %zu words)\n", "suggest", median(suggests), suggests.size());

  // Without an argument the host is found from this program's real path:
  // /b/bench/bench_spell_check leads to /b/src/hosts/wexa-headless.
  std::filesystem::path host = argc > 1 ? std::filesystem::path(argv[1])
                                        : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() /
                                              "src" / "hosts" / "wexa-headless";
  if (!std::filesystem::exists(host)) {
    std::printf("%-40s (no %s)\n", "check, over --stdio", host.c_str());
    return 0;
  }
  wexa::testing::TempDir host_config;
  Host h = start_host(host.string(), host_config.path().string());
  const std::string words_json = nlohmann::json(words).dump();
  if (!round_trip(h, 1, words_json)) {  // builds the host's dictionary
    std::printf("%-40s (the host did not answer)\n", "check, over --stdio");
    return 0;
  }
  start = Clock::now();
  // Ids run from 2 to 41, since the warm-up used 1. Each request waits for its answer, so the
  // figure includes the JSON and pipe costs in both directions.
  for (int i = 0; i < kRounds; ++i) round_trip(h, i + 2, words_json);
  secs = ms_since(start) / 1000.0;
  std::printf("%-40s %9.0f words/s\n", "check, over wexa-headless --stdio", words.size() * kRounds / secs);
  // Closing the host's stdin comes before waitpid: it is the end of input that tells the host no
  // more requests will come.
  std::fclose(h.in);
  std::fclose(h.out);
  waitpid(h.pid, nullptr, 0);
  return 0;
}
