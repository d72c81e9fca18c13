// The core reads as floors: shell at the bottom, platform on it, the subsystems above, hosts on
// top. A file may include its own floor and the ones below; this reads every include of the
// tree so that an upward one fails here, not in a newcomer's head.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace wexa {
namespace {

namespace fs = std::filesystem;

struct Rule {
  std::string folder;
  std::set<std::string> allowed;  // empty: everything but `refused`
  std::set<std::string> refused;
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      {"shell", {"shell"}, {}},
      {"platform", {"shell", "platform"}, {}},
      {"vault", {}, {"links", "project", "site", "git", "media", "theme_update", "desktop", "hosts"}},
  };
  return table;
}

// Every `#include "folder/..."` of the file, as the folder it names and the line it stands on.
std::vector<std::pair<std::string, int>> quoted_includes(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
  std::vector<std::pair<std::string, int>> found;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (std::regex_search(line, m, include)) found.emplace_back(m[1].str(), number);
  }
  return found;
}

bool is_product_source(const fs::path& file) {
  const auto ext = file.extension();
  if (ext != ".cc" && ext != ".h") return false;
  return !file.stem().string().ends_with("_test");
}

// The upward includes below src/<folder>, each as "file:line includes <floor>/".
std::vector<std::string> violations(const fs::path& src, const Rule& rule) {
  std::vector<std::string> out;
  const fs::path root = src / rule.folder;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || !is_product_source(entry.path())) continue;
    for (const auto& [floor, line] : quoted_includes(entry.path())) {
      const bool ok = rule.allowed.empty() ? !rule.refused.contains(floor) : rule.allowed.contains(floor);
      if (!ok)
        out.push_back(fs::relative(entry.path(), src).string() + ":" + std::to_string(line) + " includes " + floor +
                      "/");
    }
  }
  return out;
}

TEST(Layering, NoFloorIncludesOneAboveIt) {
  const fs::path src = fs::path(WEXA_SOURCE_DIR) / "src";
  for (const auto& rule : rules()) {
    ASSERT_TRUE(fs::is_directory(src / rule.folder)) << rule.folder;
    EXPECT_EQ(violations(src, rule), std::vector<std::string>{}) << "src/" << rule.folder;
  }
}

}  // namespace
}  // namespace wexa
