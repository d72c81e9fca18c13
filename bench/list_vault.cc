// Figures for the vault listing: list_vault over 20,000 files in 2,000 folders (a tree of 20
// top folders, each with 100 folders of 10 notes), warm, beside `find DIR -printf '%p %T@\n'`
// over the same tree, whose output includes the walk's cost of printing every path.
// Aim: under 1 s, and within 3x find.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "vault/grants.h"
#include "vault/listing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;

double median_ms(const std::function<void()>& step) {
  step();  // warm the caches
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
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
  auto vault = dir.mkdir("vault");
  for (int top = 0; top < 20; ++top)
    for (int sub = 0; sub < 100; ++sub)
      for (int f = 0; f < 10; ++f)
        dir.write("vault/t" + std::to_string(top) + "/s" + std::to_string(sub) + "/note" + std::to_string(f) + ".md",
                  "# note\n");
  dir.mkdir("config");
  wexa::set_grants_path(dir / "config/wexa-vault-grants.json");
  wexa::add_vault_grant(vault);

  std::size_t listed = 0;
  double ours = median_ms([&] {
    auto tree = wexa::list_vault(vault.string(), false);
    if (!tree) {
      std::fprintf(stderr, "list_vault: %s\n", tree.error().c_str());
      return;
    }
    listed = count_entries(*tree);
  });

  auto find = wexa::find_program("find");
  double theirs = -1;
  if (find) {
    wexa::ProcessSpec spec;
    spec.program = *find;
    spec.args = {vault.string(), "-printf", "%p %T@\n"};
    spec.capture_stderr = false;
    theirs = median_ms([&] { (void)wexa::run_process(spec); });
  }
  std::printf("list_vault   %6zu entries   median %8.1f ms\n", listed, ours);
  if (theirs >= 0) std::printf("find -printf                  median %8.1f ms   ratio %.2f\n", theirs, ours / theirs);
  else std::printf("find not found on PATH\n");
  return 0;
}
