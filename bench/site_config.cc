// Figures for the site settings commands, which run on the UI thread: scanning and patching a
// generated 1 MiB configuration with 500 marked values. Aim: under 5 ms each; the patch also
// shows the atomic write alone, whose fsyncs the disk decides.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "project/site_config.h"
#include "shell/atomic_write.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, int rounds, const std::function<void(int)>& run) {
  std::vector<double> us;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    run(round);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("%-34s median %8.1f us  p99 %8.1f us\n", what, us[us.size() / 2], us[us.size() * 99 / 100]);
}

// 500 marked values (inline and above, strings, numbers, booleans) among ordinary lines, 1 MiB.
std::string generated_config() {
  std::string text = "// A theme's settings module.\nexport const SITE = {\n";
  for (int i = 0; i < 500; ++i) {
    switch (i % 3) {
      case 0: text += fmt::format("  title{}: 'Title {}', // [CONFIG:TITLE_{}]\n", i, i, i); break;
      case 1: text += fmt::format("  // [CONFIG:COUNT_{}]\n  count{}: {},\n", i, i, i); break;
      default: text += fmt::format("  // [CONFIG:FLAG_{}]\n\n  flag{}: true,\n", i, i); break;
    }
    while (text.size() < (i + 1) * ((1u << 20) / 500)) text += "  plain: computeSomething(a, b, 'text'), // no marker\n";
  }
  return text + "};\n";
}

}  // namespace

int main() {
  wexa::testing::TempDir vault;
  auto text = generated_config();
  auto path = vault.write("src/config.ts", text);
  wexa::set_open_project(vault.path(), std::nullopt);
  std::printf("config: %zu bytes, %zu marked values\n", text.size(), wexa::scan_config_markers(text).size());

  report("scan_config_markers (in memory)", 200, [&](int) { (void)wexa::scan_config_markers(text); });
  report("scan_site_config (read + scan)", 200, [&](int) { (void)wexa::scan_site_config(path.string()); });
  report("patch_config_text (in memory)", 200, [&](int round) {
    (void)wexa::patch_config_text(text, "COUNT_250", std::to_string(round), "number");
  });
  report("patch_site_config (read + write)", 100, [&](int round) {
    auto r = wexa::patch_site_config(path.string(), "COUNT_250", std::to_string(round), "number");
    if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
  });
  // The patch's share that is the durable write itself (temp file, fsync, rename, folder fsync).
  auto copy = vault.write("src/copy.ts", text);
  report("write_file_atomic alone (same size)", 100, [&](int round) {
    (void)wexa::write_file_atomic(copy, text + std::to_string(round), wexa::WriteOptions{.record = false});
  });
  return 0;
}
