#include "git/local_programs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_read.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// The repository's own configuration files as git finds them from `root`: the `config` of the
// first `.git` folder on the way up, and beside it the `config.worktree` that git reads as well
// when the first one turns on `extensions.worktreeConfig`. None where git would be told otherwise
// (a `.git` file of a worktree or submodule, or the environment naming a repository or
// configuration).
std::optional<std::filesystem::path> plain_git_dir(const std::filesystem::path& root) {
  for (const char* name : {"GIT_DIR", "GIT_COMMON_DIR", "GIT_CONFIG", "GIT_CONFIG_COUNT", "GIT_CONFIG_PARAMETERS"})
    if (std::getenv(name) != nullptr) return std::nullopt;
  for (std::filesystem::path dir = root;; dir = dir.parent_path()) {
    struct stat st;
    if (::lstat((dir / ".git").c_str(), &st) == 0)
      return S_ISDIR(st.st_mode) ? std::optional(dir / ".git") : std::nullopt;
    if (dir == dir.parent_path()) return std::nullopt;
  }
}

// The bytes of both files when they alone decide the names: none when one includes others or
// cannot be read. A missing `config.worktree` counts, as an absent file, apart from an empty one.
std::optional<std::string> self_contained_config(const std::optional<std::filesystem::path>& git_dir) {
  if (!git_dir) return std::nullopt;
  auto bytes = read_regular_file(*git_dir / "config", 1 << 20);
  if (!bytes) return std::nullopt;
  const auto worktree = *git_dir / "config.worktree";
  struct stat st;
  if (::lstat(worktree.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::nullopt;
    *bytes += '\0';
  } else {
    auto more = read_regular_file(worktree, 1 << 20);
    if (!more) return std::nullopt;
    *bytes += '\1';
    *bytes += *more;
  }
  if (unicode_lower(*bytes).find("include") != std::string::npos) return std::nullopt;
  return bytes;
}

// Names of the repository's own configuration (`config`, `config.worktree` and what they
// include). Reading the configuration starts no program. Every unasked run asks for them first,
// and a git run costs about an eighth of a status: the names are kept with the bytes of the files
// they came from and asked for again only when those change.
std::vector<std::string> local_config_names(const std::filesystem::path& root) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::pair<std::string, std::vector<std::string>>> kept;
  const auto git_dir = plain_git_dir(root);
  const auto before = self_contained_config(git_dir);
  if (before) {
    std::lock_guard lock(mutex);
    if (auto it = kept.find(*git_dir); it != kept.end() && it->second.first == *before) return it->second.second;
  }
  // `--local` leaves `config.worktree` out; every scope comes with its name ("scope", NUL, "name",
  // NUL), and an included file is in the scope of the file that includes it.
  auto listed = git_stdout_if_ok(root, {"config", "-z", "--show-scope", "--includes", "--name-only", "--list"});
  const auto pieces = split_nul(listed);
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
    if (pieces[i] == "local" || pieces[i] == "worktree") names.push_back(pieces[i + 1]);
  // Kept only when git answered and the files read the same before and after git read them.
  if (listed && before && self_contained_config(git_dir) == before) {
    std::lock_guard lock(mutex);
    kept[*git_dir] = {*before, names};
  }
  return names;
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
