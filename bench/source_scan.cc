// Figures for the source scanners: MB/s of the whole scanner pass over every script file of the
// pinned astro and @astrojs/starlight packs, and the time of find_props_declaration on its worst
// case, 256 KiB of brace-less `type XProps = ` lines. Aim: at least 100 MB/s on the real files.
// The files average under 3 KB, so the per-file open and read of parse_component_file weigh
// heavily; the reference line shows that floor on this machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "project/source/component_file.h"
#include "project/source/component_props.h"
#include "project/source/script_scan.h"
#include "shell/text_helpers.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/source_scan_pass.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  using namespace wexa;
  testing::TempDir work;
  struct File {
    std::filesystem::path path, root;
    std::string text;
  };
  std::vector<File> files;
  for (const char* pack : {"astro", "@astrojs/starlight"}) {
    auto root = testing::unpack_npm_pack(pack, work / pack);
    if (!root) {
      std::fprintf(stderr, "%s\n", root.error().c_str());
      return 1;
    }
    for (const auto& p : testing::script_files_below(*root))
      if (auto text = read_text_limited(p, 64 << 20)) files.push_back({p, *root, std::move(*text)});
  }

  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.text.size();
  auto rate = [&](const char* what, const std::function<void(const File&)>& step) {
    std::vector<double> rates;
    for (int round = 0; round < 15; ++round) {
      auto start = Clock::now();
      for (const auto& f : files) step(f);
      rates.push_back(static_cast<double>(bytes) / 1e6 / seconds_since(start));
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%-44s median %7.1f MB/s (best %.1f, worst %.1f)\n", what, rates[rates.size() / 2], rates.back(),
                rates.front());
  };
  std::printf("%zu script files, %.1f MB\n", files.size(), static_cast<double>(bytes) / 1e6);
  rate("whole pass (parse_component_file reads files)", [](const File& f) {
    testing::ScanTally t;
    testing::scan_source_file(f.path, f.text, f.root, t);
  });
  rate("astro_script", [](const File& f) { (void)astro_script(f.path.string(), f.text); });
  std::vector<std::string> scripts;
  for (const auto& f : files) scripts.push_back(astro_script(f.path.string(), f.text));
  std::size_t k = 0;
  rate("parse_imports + called_identifiers + find_declaration", [&](const File&) {
    const auto& script = scripts[k++ % scripts.size()];
    (void)parse_imports(script);
    (void)called_identifiers(script);
    for (const char* name : {"default", "getStaticPaths", "prerender"}) (void)find_declaration(script, name);
  });
  rate("parse_component_file (open, read, parse)",
       [](const File& f) { (void)parse_component_file(f.path, f.root, {}, 0); });
  // The floor under the file-reading part: the same files opened and read, nothing parsed.
  rate("read_text_limited alone (for reference)", [](const File& f) { (void)read_text_limited(f.path, 262144); });

  std::string worst;
  for (int i = 0; worst.size() < 256 * 1024; ++i) worst += "type X" + std::to_string(i) + "Props = Base;\n";
  worst.resize(256 * 1024);
  std::vector<double> ms;
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    auto props = find_props_declaration(worst, "Card");
    ms.push_back(seconds_since(start) * 1e3);
    if (props) std::printf("unexpected props\n");
  }
  std::sort(ms.begin(), ms.end());
  std::printf("find_props_declaration, 256 KiB of brace-less Props types: median %.2f ms (worst %.2f)\n",
              ms[ms.size() / 2], ms.back());
  return 0;
}
