// Figures for the vault watch: set-up time and watch count for a vault of 5,000 folders beside
// a 50,000-file node_modules; the delay from an outside write to its vault-changed event (p50,
// p99 over 200 writes); and for a `git checkout` between two commits that differ in 2,000
// files, the number of events and whether every changed path was reported.
// Aim: set-up under 100 ms, p99 delay under 300 ms, at most 3 events, none missing.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/app.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/watcher.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Hands events from the watcher's callback to main, with `m` guarding the queue. The time is
// stamped on arrival, so a late reader does not lengthen the measured delay.
struct Events {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<Clock::time_point, wexa::ordered_json>> queue;

  void add(const wexa::ordered_json& payload) {
    std::lock_guard l(m);
    queue.emplace_back(Clock::now(), payload);
    cv.notify_all();
  }
  /// The next event, or nothing after `wait`.
  std::optional<std::pair<Clock::time_point, wexa::ordered_json>> next(std::chrono::milliseconds wait) {
    // The predicate makes the wait return at once when an event is already queued, and ignores
    // spurious wake-ups.
    std::unique_lock l(m);
    if (!cv.wait_for(l, wait, [&] { return !queue.empty(); })) return std::nullopt;
    auto e = std::move(queue.front());
    queue.pop_front();
    return e;
  }
};

// Counts this process's watches from /proc: each inotify descriptor's fdinfo has one "inotify wd:"
// line per watch. A descriptor whose link cannot be read gives an empty path and is passed over.
int inotify_watch_count() {
  int n = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    std::string line;
    while (std::getline(info, line)) n += line.starts_with("inotify wd:");
  }
  return n;
}

// The temporary stream closes at the end of its statement, so the text has been handed to the
// system before the function returns.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  const fs::path root = vault.path();
  // 50 groups of 100 folders, 5,050 folders in all; f = 1234 lands in notes/12/1234/n.md.
  for (int f = 0; f < 5000; ++f) write_file(root / "notes" / std::to_string(f / 100) / std::to_string(f) / "n.md", "x\n");
  for (int f = 0; f < 50000; ++f)
    write_file(root / "node_modules" / ("p" + std::to_string(f / 100)) / (std::to_string(f) + ".js"), "x");
  wexa::set_open_project(root, std::nullopt);

  Events events;
  wexa::App app;
  // Set before watch_vault gets the app. The lambda holds a reference to `events`, which is why
  // main stops the watch before returning.
  app.emit = [&](std::string_view, const wexa::ordered_json& payload) { events.add(payload); };
  auto start = Clock::now();
  auto watched = wexa::watch_vault(root.string(), app);
  double setup_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!watched) {
    std::fprintf(stderr, "watch_vault: %s\n", watched.error().c_str());
    return 1;
  }
  std::printf("set-up over 5,050 folders beside a 50,000-file node_modules: %.1f ms, %d watches\n", setup_ms,
              inotify_watch_count());

  std::vector<double> delays;
  for (int i = 0; i < 200; ++i) {
    // Cycles through the first folder of each group: i = 57 appends to notes/7/700/n.md.
    fs::path note = root / "notes" / std::to_string(i % 50) / std::to_string((i % 50) * 100) / "n.md";
    auto written = Clock::now();
    std::ofstream(note, std::ios::app) << "y";
    // Waiting for each event before the next write keeps two writes from being joined in one
    // event. A write with no event within 5 s is printed and left out of the percentiles.
    auto got = events.next(std::chrono::seconds(5));
    if (!got) {
      std::printf("write %d: no event within 5 s\n", i);
      continue;
    }
    delays.push_back(std::chrono::duration<double, std::milli>(got->first - written).count());
  }
  std::sort(delays.begin(), delays.end());
  if (!delays.empty())
    std::printf("outside write to event over %zu writes: p50 %.1f ms, p99 %.1f ms\n", delays.size(),
                delays[delays.size() / 2], delays[std::min(delays.size() - 1, delays.size() * 99 / 100)]);

  // Two commits that differ in 2,000 files, checked out while watched.
  const std::string q = "cd '" + root.string() + "' && ";
  for (int f = 0; f < 2000; ++f) write_file(root / "site" / std::to_string(f / 100) / (std::to_string(f) + ".md"), "one\n");
  // The identity is given on the command line, so the commit works on a machine with no git user
  // set. Only notes and site are added, which leaves node_modules out of the repository.
  if (run(q + "git init -q && git add -A notes site && git -c user.name=b -c user.email=b@b commit -qm one") != 0) return 1;
  for (int f = 0; f < 2000; ++f) write_file(root / "site" / std::to_string(f / 100) / (std::to_string(f) + ".md"), "two\n");
  if (run(q + "git add -A site && git -c user.name=b -c user.email=b@b commit -qm two") != 0) return 1;
  // Drains the events of the setup writes and commits until 2 s pass without one, so they are not
  // counted against the checkout.
  while (events.next(std::chrono::milliseconds(2000))) {
  }
  // Goes back to the first commit, which rewrites all 2,000 site files from "two" to "one".
  if (run(q + "git checkout -q HEAD~1") != 0) return 1;
  std::set<std::string> reported;
  int count = 0;
  // The count ends after 2 s of quiet. A path counts as reported whether it came as a change or as
  // the target of a rename, and the set absorbs repeats.
  while (auto got = events.next(std::chrono::milliseconds(2000))) {
    ++count;
    for (const auto& p : got->second["changed"]) reported.insert(p.get<std::string>());
    for (const auto& r : got->second["renames"]) reported.insert(r["to"].get<std::string>());
  }
  // `HEAD@{1}` is where HEAD stood before the checkout, the second commit, so git itself supplies
  // the list of paths to expect. The quotes keep the shell from reading the braces.
  FILE* diff = ::popen((q + "git diff --name-only HEAD 'HEAD@{1}'").c_str(), "r");
  int missing = 0, total = 0;
  char line[4096];
  while (diff && std::fgets(line, sizeof line, diff)) {
    std::string rel(line);
    if (!rel.empty() && rel.back() == '\n') rel.pop_back();
    ++total;
    // Git prints paths relative to the repository's top, so they are joined to `root` to compare
    // with the event paths as exact strings.
    missing += !reported.contains((root / rel).string());
  }
  if (diff) ::pclose(diff);
  std::printf("git checkout of %d changed files: %d events, %d paths not reported\n", total, count, missing);
  wexa::unwatch_vault();
}
