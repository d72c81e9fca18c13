/*
 * Finishes or undoes a theme update on top of git. Both commands resolve the root first and hold
 * git_lock while they read and change the repository, so the list of changes and the commit made
 * from it belong together. Finishing takes the record left by applying, widens the touched list
 * and returns it with the added list; undoing expects such lists and restores them from the commit
 * before the update.
 */
#include "theme_update/finish_undo.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "git/runner.h"
#include "git/sync.h"
#include "shell/text_helpers.h"
#include "theme_update/apply.h"
#include "theme_update/change_lists.h"
#include "theme_update/merge_plan.h"
#include "theme_update/release_archive.h"
#include "theme_update/release_cache.h"
#include "vault/gate.h"

namespace wexa {
namespace {

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

ordered_json texts(const std::vector<std::string>& list) {
  ordered_json out = ordered_json::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

// Callers pass paths relative to the site, which may be a subfolder of the repository: a.md in a
// site folder has to be committed as site/a.md.
std::expected<void, std::string> commit_site_paths(const std::filesystem::path& root, const std::string& message,
                                                   const std::vector<std::string>& paths) {
  auto in_repository = repository_paths(root, paths);
  if (!in_repository) return std::unexpected(in_repository.error());
  std::string log;
  return commit_paths(log, root, message, *in_repository);
}

// The empty check is needed because all_of is true for an empty text.
bool is_hex_commit(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

Result theme_finish(std::string_view root_text, std::vector<std::string> touched, std::vector<std::string> added,
                    const std::string& message, const std::optional<std::filesystem::path>& data_dir) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return fail(resolved.error());
  const auto& root = *resolved;
  // Taking the record empties the slot. Without a record, only the given paths and changed lock
  // files are committed.
  auto record = take_unfinished_theme_update();
  {
    std::lock_guard held(git_lock());
    auto changed = changed_since(root);
    if (!changed) return fail(changed.error());
    if (record) {
      std::set<std::string> in_touched(touched.begin(), touched.end());
      for (const auto& [path, tracked] : *changed) {
        // Leaves out what was already changed before the update, the user's kept paths, skipped
        // folders and paths already listed. The rest is put down to the install or build.
        if (record->changed_before.contains(path) || matches_kept_path(path, record->kept_paths) ||
            is_skipped_path(path) || in_touched.contains(path))
          continue;
        touched.push_back(path);
        in_touched.insert(path);
        // Untracked files also go into added, since the commit before the update has no content
        // for them and undoing needs to know that.
        if (!tracked) added.push_back(path);
      }
    }
    std::vector<std::string> commit_list = touched;
    commit_list.insert(commit_list.end(), kLockFiles.begin(), kLockFiles.end());
    sort_unique(commit_list);
    // Lock files were added whether they changed or not, and a touched file may match the commit
    // again. Only real changes stay: {a.md, yarn.lock} with just a.md changed becomes {a.md}.
    std::erase_if(commit_list, [&](const std::string& p) { return !changed->contains(p); });
    const std::set<std::string> in_touched(touched.begin(), touched.end());
    // Lock files that get committed must also be reported as touched, or the caller could not hand
    // them back for undoing.
    for (const auto& p : commit_list)
      if (!in_touched.contains(p)) touched.push_back(p);
    if (!commit_list.empty())
      if (auto committed = commit_site_paths(root, message, commit_list); !committed) return fail(committed.error());
  }
  if (record) write_release_cache(data_dir, record->theme, record->to, record->release);
  sort_unique(touched);
  sort_unique(added);
  ordered_json out = ordered_json::object();
  out["touched"] = texts(touched);
  out["added"] = texts(added);
  return out;
}

Result theme_undo(std::string_view root_text, const std::string& before, std::vector<std::string> touched,
                  const std::vector<std::string>& added, bool committed, const std::string& message) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return fail(resolved.error());
  const auto& root = *resolved;
  // Only a commit id reaches git: no "HEAD~1", no option, no blank.
  if (!is_hex_commit(before)) return fail("invalid commit");
  std::lock_guard held(git_lock());

  // Compares the work tree with the earlier commit, so lock file changes show up whether or not
  // they were committed since. --relative gives paths from the site folder, like those in touched.
  GitArgs diff = {"diff", "--name-only", "--relative", before, "--"};
  diff.insert(diff.end(), kLockFiles.begin(), kLockFiles.end());
  if (auto locks = git_stdout_checked(root, diff))
    for (auto& line : non_blank_lines(*locks)) touched.push_back(std::move(line));
  sort_unique(touched);

  if (auto restored = restore_paths(root, before, touched, added); !restored) return fail(restored.error());
  (void)take_unfinished_theme_update();
  if (committed) {
    // Commits only restored paths that still differ from the last commit; if none do, no empty
    // commit is attempted.
    auto uncommitted = uncommitted_paths(root, touched);
    if (!uncommitted) return fail(uncommitted.error());
    if (!uncommitted->empty())
      if (auto made = commit_site_paths(root, message, *uncommitted); !made) return fail(made.error());
  }
  return ordered_json(nullptr);
}

}  // namespace wexa
