// Figures for resolve_content_root on a Markdown-pages site (the pinned astro-accelerator
// starter) with and without an installed node_modules beside it. The note searches never
// enter node_modules, so both should answer alike. Aim: under 10 ms warm.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "project/content_root.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, const std::filesystem::path& site) {
  std::vector<double> ms;
  std::string answer;
  for (int round = 0; round < 200; ++round) {
    auto start = Clock::now();
    auto root = wexa::resolve_content_root(site);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    answer = root ? *root : root.error();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-26s median %.3f ms  p99 %.3f ms  -> %s\n", what, ms[ms.size() / 2],
              ms[ms.size() * 99 / 100], answer.c_str());
}

// A node_modules as an install leaves it: many packages, each with its Markdown files and
// nested dependencies.
std::size_t fill_node_modules(const wexa::testing::TempDir& site) {
  std::size_t files = 0;
  for (int p = 0; p < 1500; ++p) {
    auto pkg = "node_modules/pkg-" + std::to_string(p) + "/";
    site.write(pkg + "package.json", "{}");
    site.write(pkg + "README.md", "# readme");
    site.write(pkg + "CHANGELOG.md", "# changes");
    site.write(pkg + "lib/index.js", "module.exports = {};");
    site.write(pkg + "node_modules/dep/README.md", "# nested");
    files += 5;
  }
  return files;
}

}  // namespace

int main() {
  wexa::testing::TempDir work;
  auto site = wexa::testing::unpack_npm_pack("astro-accelerator", work / "site");
  if (!site) {
    std::fprintf(stderr, "%s\n", site.error().c_str());
    return 1;
  }
  report("without node_modules", *site);

  wexa::testing::TempDir installed;
  std::filesystem::copy(*site, installed.path(), std::filesystem::copy_options::recursive);
  auto files = fill_node_modules(installed);
  std::printf("node_modules: %zu files\n", files);
  report("with node_modules", installed.path());
  return 0;
}
