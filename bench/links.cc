// Figures for the link commands on the generated vault of 10,000 notes (bench/gen_vault.h):
// scan_links time and reply size, and rewrite_links time after one note moved, both warm.
// Targets: scan under 1.5 s, rewrite under 1 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/gen_vault.h"
#include "links/rewrite_links.h"
#include "links/scan_links.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kNotes = 10000;
constexpr int kRounds = 5;

double median_ms(const std::function<void()>& run) {
  run();  // warm the page cache and the allocator
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  wexa::bench::generate_vault(vault.path(), kNotes);
  wexa::set_open_project(vault.path(), std::nullopt);
  const std::string root = vault.path().string();

  std::size_t records = 0, bytes = 0;
  const double scan = median_ms([&] {
    auto answer = wexa::scan_links(root);
    records = answer->size();
    bytes = answer->dump().size();
  });
  std::printf("scan_links, %zu notes: %.1f ms, %zu links, reply %zu bytes (target under 1500 ms)\n", kNotes, scan,
              records, bytes);

  // Each round moves n1.md back and forth, so every round has links to rewrite.
  bool moved = false;
  std::size_t changed = 0;
  const double rewrite = median_ms([&] {
    const char* from = moved ? "g/n1.md" : "f1/n1.md";
    const char* to = moved ? "f1/n1.md" : "g/n1.md";
    std::filesystem::create_directories(vault / "g");
    std::filesystem::rename(vault / from, vault / to);
    moved = !moved;
    auto answer = wexa::rewrite_links(root, from, to);
    changed = answer ? (*answer)["changed"].size() : 0;
  });
  std::printf("rewrite_links, %zu notes: %.1f ms, %zu notes changed per move (target under 1000 ms)\n", kNotes,
              rewrite, changed);
  return 0;
}
