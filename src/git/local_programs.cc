#include "git/local_programs.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/text_helpers.h"

namespace wexa {
namespace {

// Names of the repository's own configuration file (and what it includes). Reading the
// configuration starts no program.
std::vector<std::string> local_config_names(const std::filesystem::path& root) {
  return split_nul(git_stdout_if_ok(root, {"config", "-z", "--local", "--includes", "--name-only", "--list"}));
}

// A name "section.sub.section.variable" split into its lower-cased section and variable and its
// subsection as written (empty for "section.variable").
struct ConfigName {
  std::string section;
  std::string subsection;
  std::string variable;
};

ConfigName split_name(std::string_view name) {
  auto first = name.find('.');
  auto last = name.rfind('.');
  if (first == std::string_view::npos) return {unicode_lower(name), "", ""};
  ConfigName out{unicode_lower(name.substr(0, first)), "", unicode_lower(name.substr(last + 1))};
  if (last > first) out.subsection = std::string(name.substr(first + 1, last - first - 1));
  return out;
}

bool is_filter_command(const ConfigName& n) {
  return n.section == "filter" && !n.subsection.empty() &&
         (n.variable == "clean" || n.variable == "smudge" || n.variable == "process");
}

}  // namespace

GitArgs unasked_run_config(const std::filesystem::path& root) {
  // No hook either: a status refreshes the index, which would start post-index-change. git finds
  // no hook under a path that is no folder.
  GitArgs args{"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null"};
  std::set<std::string> filters;
  for (const auto& name : local_config_names(root)) {
    auto n = split_name(name);
    if (is_filter_command(n)) filters.insert(n.subsection);
  }
  for (const auto& f : filters)
    for (const char* variable : {"clean", "smudge", "process"}) {
      args.push_back("-c");
      args.push_back("filter." + f + "." + variable + "=");
    }
  return args;
}

bool local_config_names_fetch_programs(const std::filesystem::path& root) {
  for (const auto& name : local_config_names(root)) {
    auto n = split_name(name);
    if (n.section == "core" && (n.variable == "sshcommand" || n.variable == "gitproxy")) return true;
    if (n.section == "credential" && n.variable == "helper") return true;
    if (n.section == "remote" && n.variable == "uploadpack") return true;
    if (n.section == "merge" && !n.subsection.empty() && n.variable == "driver") return true;
    if (is_filter_command(n)) return true;
  }
  return false;
}

}  // namespace wexa
