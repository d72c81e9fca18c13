// Figures for the vault listing: list_vault over the sized vault of 5,000 notes in about 1,500
// folders, in git (bench/gen_vault.h), warm, as the app lists it (dot entries included), alone and
// with its answer encoded as a host sends it, beside `find DIR -name .git -prune -o -printf
// '%p %T@ %s\n'` over the same tree, whose output includes the walk's cost of printing every
// path. Run by turns in rounds; medians, and the median of the rounds' own ratios.
// Aim: within 1.2x find.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/gen_vault.h"
#include "bench/rounds.h"
#include "platform/process.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/grants.h"
#include "vault/listing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

double ms_of(const std::function<void()>& step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::size_t count_entries(const wexa::ordered_json& entries) {
  std::size_t n = 0;
  for (const auto& e : entries) {
    ++n;
    if (e.contains("children")) n += count_entries(e["children"]);
  }
  return n;
}

}  // namespace

int main() {
  wexa::testing::TempDir dir;
  wexa::bench::own_git_home(dir);
  auto vault = dir.mkdir("vault");
  wexa::bench::generate_sized_vault(vault, 5000);
  if (!wexa::bench::sh(vault, "git init -q && git add -A && git commit -qm notes")) return 1;
  dir.mkdir("config");
  wexa::set_grants_path(dir / "config/wexa-vault-grants.json");
  wexa::add_vault_grant(vault);

  std::size_t listed = 0, bytes = 0;
  auto list = [&] {
    auto tree = wexa::list_vault(vault.string(), true);
    if (!tree) {
      std::fprintf(stderr, "list_vault: %s\n", tree.error().c_str());
      return wexa::Result(wexa::fail(tree.error()));
    }
    listed = count_entries(*tree);
    return wexa::Result(std::move(*tree));
  };
  auto find = wexa::find_program("find");
  if (!find) {
    std::printf("find not found on PATH\n");
    return 1;
  }
  wexa::ProcessSpec spec;
  spec.program = *find;
  spec.args = {vault.string(), "-name", ".git", "-prune", "-o", "-printf", "%p %T@ %s\n"};
  spec.capture_stderr = false;
  auto peer = [&] { (void)wexa::run_process(spec); };
  (void)list();
  peer();
  std::vector<double> ours, sent, theirs, ratios, sent_ratios;
  for (int i = 0; i < kRounds; ++i) {
    ours.push_back(ms_of([&] { (void)list(); }));
    sent.push_back(ms_of([&] { bytes = wexa::answer_line(1, list()).size(); }));
    theirs.push_back(ms_of(peer));
    ratios.push_back(ours.back() / theirs.back());
    sent_ratios.push_back(sent.back() / theirs.back());
  }
  std::printf("list_vault            %6zu entries   median %8.1f ms   x%.2f of find (rounds' ratio x%.2f)\n", listed,
              median(ours), median(ours) / median(theirs), median(ratios));
  std::printf("list_vault, encoded   %6zu bytes     median %8.1f ms   x%.2f of find (rounds' ratio x%.2f)\n", bytes,
              median(sent), median(sent) / median(theirs), median(sent_ratios));
  std::printf("find -printf                           median %8.1f ms\n", median(theirs));
  std::printf("target: list_vault within x1.2 of find\n");
  return 0;
}
