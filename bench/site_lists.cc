// Figures for two site lists read while a project opens: read_astro_schemas over 100 generated
// schemas of 20 KB, and list_stylesheets beside a 20,000-file node_modules under src (which the
// walk never enters). Aims, warm: under 20 ms and 10 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "site/schemas.h"
#include "site/stylesheets.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `run` 100 times and keeps the count from the last round, printed beside the times so that
// an empty answer shows up. With 100 sorted samples the median is index 50 and p99 is index 99,
// which is the slowest round.
void report(const char* what, const std::function<std::size_t()>& run) {
  std::vector<double> ms;
  std::size_t answered = 0;
  for (int round = 0; round < 100; ++round) {
    auto start = Clock::now();
    answered = run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %.3f ms  p99 %.3f ms  (%zu answered)\n", what, ms[ms.size() / 2],
              ms[ms.size() * 99 / 100], answered);
}

}  // namespace

int main() {
  wexa::testing::TempDir site;
  // Each field takes the text's length so far as its number, so no name repeats: the first is
  // field31, the next field59.
  std::string schema = "{\"type\":\"object\",\"properties\":{";
  while (schema.size() < 20000) schema += fmt::format("\"field{}\":{{\"type\":\"string\"}},", schema.size());
  // The looped fields each end in a comma, so this last one, without a comma, keeps the JSON
  // valid; its three braces close the field, the properties and the object.
  schema += "\"last\":{\"type\":\"string\"}}}";
  for (int i = 0; i < 100; ++i) site.write(fmt::format(".astro/collections/collection{}.schema.json", i), schema);
  site.write("src/content.config.ts", "export const collections = {};\n");

  // 2,000 packages of 10 empty files make the 20,000.
  for (int p = 0; p < 2000; ++p)
    for (int f = 0; f < 10; ++f) site.write(fmt::format("src/node_modules/pkg{}/file{}.css", p, f), "");
  for (int i = 0; i < 30; ++i) site.write(fmt::format("src/styles/part{}.css", i), "");
  site.write("src/layouts/Base.astro", "---\n---\n<slot />\n");
  wexa::set_open_project(site.path(), std::nullopt);

  const auto root = site.path().string();
  report("read_astro_schemas (100 x 20 KB)", [&] { return wexa::read_astro_schemas(root)->size(); });
  report("list_stylesheets (20,000-file node_modules)", [&] { return wexa::list_stylesheets(root, root)->size(); });
  return 0;
}
