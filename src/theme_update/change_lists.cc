/*
 * Works out which files of a site differ from its last commit, and which of a merge plan's files
 * are among them. Git is asked twice: once for the site's place in its repository, once for the
 * status of the whole work tree. The prefix then filters and shortens the reported paths, so later
 * comparisons use plain site-relative strings. Errors travel back as sentences in the unexpected
 * value.
 */
#include "theme_update/change_lists.h"

#include <algorithm>

#include "shell/text_helpers.h"

namespace wexa {

std::expected<std::string, std::string> git_stdout_checked(const std::filesystem::path& root, const GitArgs& args) {
  auto run = run_git(root, args);
  if (!run) return std::unexpected(run.error());
  if (run->code != 0) {
    auto text = git_output_text(*run);
    // Lowercasing serves the search only; other failures return the text with its case intact.
    if (unicode_lower(text).find("not a git repository") != std::string::npos) return std::unexpected(kNeedsGit);
    return std::unexpected(text);
  }
  auto out = utf8_lossy(run->out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::expected<std::string, std::string> require_git_site(const std::filesystem::path& root) {
  auto head = git_stdout_checked(root, {"rev-parse", "--verify", "-q", "HEAD"});
  // With -q a missing commit gives no message of its own, so the fixed sentence stands in for
  // whatever error came back.
  if (!head) return std::unexpected(kNeedsGit);
  return head;
}

std::optional<std::pair<std::string, bool>> strip_site_prefix(std::string_view prefix, const GitChange& change) {
  if (!std::string_view(change.path).starts_with(prefix)) return std::nullopt;
  return std::pair{change.path.substr(prefix.size()), change.status != "untracked"};
}

std::expected<ChangeMap, std::string> changed_since(const std::filesystem::path& root) {
  if (auto head = require_git_site(root); !head) return std::unexpected(head.error());
  auto prefix = git_stdout_checked(root, {"rev-parse", "--show-prefix"});
  if (!prefix) return std::unexpected(prefix.error());
  // Status paths start at the repository's top even when git runs in a subfolder, hence the prefix
  // step below. -z leaves unusual names unquoted.
  auto run = run_git(root, {"status", "--porcelain=v2", "-z", "--untracked-files=all"});
  if (!run) return std::unexpected(run.error());
  if (run->code != 0) return std::unexpected(git_output_text(*run));
  auto status = parse_porcelain_status(utf8_lossy(run->out), std::nullopt);
  // A map keyed by path keeps byte order; the last report of a path gives its flag.
  ChangeMap map;
  // With prefix "site/", "site/a.md" is stored as "a.md" and "README.md" is dropped; an empty
  // prefix keeps every path.
  for (const auto& change : status.changes)
    if (auto kept = strip_site_prefix(*prefix, change)) map[std::move(kept->first)] = kept->second;
  return map;
}

std::vector<std::string> touched_paths(const MergePlan& plan) {
  std::vector<std::string> paths;
  paths.reserve(plan.entries.size() + plan.removed.size());
  for (const auto& e : plan.entries) paths.push_back(e.path);
  paths.insert(paths.end(), plan.removed.begin(), plan.removed.end());
  // std::unique removes only neighbouring repeats, so the sort must come first.
  std::stable_sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

// Matches whole keys: naming a folder does not find the files below it.
std::expected<std::vector<std::string>, std::string> uncommitted_paths(const std::filesystem::path& root,
                                                                     const std::vector<std::string>& paths) {
  auto map = changed_since(root);
  if (!map) return std::unexpected(map.error());
  std::vector<std::string> out;
  for (const auto& p : paths)
    if (map->contains(p)) out.push_back(p);
  return out;
}

std::vector<std::string> paths_of_kind(const MergePlan& plan, PlanEntryKind kind) {
  std::vector<std::string> out;
  for (const auto& e : plan.entries)
    if (e.kind == kind) out.push_back(e.path);
  return out;
}

// Needs a repository but no commit, unlike changed_since. Order and repeats in the input are kept.
std::expected<std::vector<std::string>, std::string> repository_paths(const std::filesystem::path& root,
                                                                    const std::vector<std::string>& paths) {
  auto prefix = git_stdout_checked(root, {"rev-parse", "--show-prefix"});
  if (!prefix) return std::unexpected(prefix.error());
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& p : paths) out.push_back(*prefix + p);
  return out;
}

}  // namespace wexa
