#include "git/finish_pull.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "git/guided_pull.h"
#include "git/repo_state.h"
#include "git/runner.h"
#include "git/unreadable_notes.h"
#include "shell/atomic_write.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// One file's planned outcome, checked whole before the first write.
struct Step {
  enum class Kind { Write, Take, Remove } kind;
  std::string path;
  std::filesystem::path target;  // Write: the confined file
  std::string content;           // Write
  int stage = 0;                 // Take: 2 or 3
};

class Finish {
 public:
  Finish(std::filesystem::path root, const std::vector<Resolution>& resolutions)
      : root_(std::move(root)), resolutions_(resolutions), log_{root_, {}} {}
  std::expected<ConflictState, std::string> run();

 private:
  std::expected<std::vector<Step>, std::string> plan(const std::set<std::string>& unmerged);
  std::expected<void, std::string> carry_out(const Step& step);
  // Paths go to git on stdin, literally, in the top: from a subfolder they would not match.
  std::expected<GitRun, std::string> on_path(GitArgs args, const std::string& path) {
    args.insert(args.begin(), "--literal-pathspecs");
    args.push_back("--pathspec-from-file=-");
    args.push_back("--pathspec-file-nul");
    return run_git_logged_with_input(log_, top_, args, path + '\0');
  }
  ConflictState finish_stash(const std::optional<Marker>& marker, bool stash_applied);
  std::expected<ConflictState, std::string> finish_merge(const std::optional<Marker>& marker);

  std::filesystem::path root_;
  std::filesystem::path top_;
  const std::vector<Resolution>& resolutions_;
  OperationLog log_;
  std::vector<std::string> changed_;
};

// A path as git names a file of the work tree: relative, made of plain parts, and not inside
// git's own folder. Anything else could never be a conflicted file.
bool is_work_tree_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  for (std::size_t at = 0;;) {
    auto slash = path.find('/', at);
    auto part = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (part.empty() || part == "." || part == ".." || unicode_lower(part) == ".git") return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

std::expected<ConflictState, std::string> Finish::run() {
  auto unmerged = unmerged_paths(root_);
  if (unmerged.empty() && !read_pull_marker(root_)) return ConflictState{};
  for (const auto& r : resolutions_)
    if (!is_work_tree_path(r.path)) return std::unexpected(r.path + " is not a file of the repository. Nothing was changed.");

  const std::set<std::string> chosen_paths = [&] {
    std::set<std::string> s;
    for (const auto& r : resolutions_) s.insert(r.path);
    return s;
  }();
  std::vector<std::string> missing;
  for (const auto& p : unmerged)
    if (!chosen_paths.contains(p)) missing.push_back(p);
  if (!missing.empty())
    return std::unexpected(fmt::format("{} still {} a choice.", describe_files(missing),
                                       missing.size() == 1 ? "needs" : "need"));

  top_ = work_tree_top(root_).value_or(root_);
  const std::set<std::string> in_conflict(unmerged.begin(), unmerged.end());
  // A choice for a path git does not hold in conflict writes nothing, yet it is listed as
  // changed: one that leads out of the repository (a link, or a folder that is one) is no file
  // of it.
  for (const auto& r : resolutions_)
    if (!in_conflict.contains(r.path) && !confine_new_path(conflict_files_base(root_, top_), top_ / std::filesystem::path(r.path)))
      return std::unexpected(r.path + " is not a file of the repository. Nothing was changed.");
  auto steps = plan(in_conflict);
  if (!steps) return std::unexpected(steps.error());
  for (const auto& step : *steps)
    if (auto done = carry_out(step); !done) return std::unexpected(done.error());
  for (const auto& r : resolutions_) changed_.push_back(r.path);

  auto marker = read_pull_marker(root_);
  // The kind is what git says now, not what the editor showed.
  // Outside a merge, the only conflicts are those of the set-aside work meeting the pull: the
  // entry was applied, and the choices just made are what the user keeps of it.
  if (!merge_in_progress(root_)) return finish_stash(marker, !unmerged.empty());
  return finish_merge(marker);
}

std::expected<std::vector<Step>, std::string> Finish::plan(const std::set<std::string>& unmerged) {
  const auto sides = side_stages(merge_in_progress(root_) ? "merge" : "stash");
  std::optional<std::map<std::string, std::set<int>>> stages;
  std::vector<Step> steps;
  for (const auto& r : resolutions_) {
    if (!unmerged.contains(r.path)) continue;
    if (r.side) {
      if (!stages) stages = unmerged_stages(top_).value_or(std::map<std::string, std::set<int>>{});
      const int stage = *r.side == "mine" ? sides.mine : sides.theirs;
      auto it = stages->find(r.path);
      // That side deleted the file: choosing it removes the file.
      if (it != stages->end() && it->second.contains(stage)) steps.push_back({Step::Kind::Take, r.path, {}, {}, stage});
      else steps.push_back({Step::Kind::Remove, r.path});
      continue;
    }
    if (!r.content) {
      steps.push_back({Step::Kind::Remove, r.path});
      continue;
    }
    if (has_conflict_markers(*r.content)) return std::unexpected(r.path + " still has conflict markers in it.");
    auto target = confine_new_path(conflict_files_base(root_, top_), top_ / std::filesystem::path(r.path));
    if (!target) return std::unexpected(target.error());
    steps.push_back({Step::Kind::Write, r.path, *target, *r.content});
  }
  return steps;
}

std::expected<void, std::string> Finish::carry_out(const Step& step) {
  const auto took = [&](const std::expected<GitRun, std::string>& run) -> std::expected<void, std::string> {
    if (!run) return std::unexpected(run.error());
    if (run->code != 0) return std::unexpected("Git could not take " + step.path + ".");
    return {};
  };
  switch (step.kind) {
    case Step::Kind::Write: {
      // Not recorded as our own write: an open tab of the file must hear of the new text. Its
      // folder is opened beneath the project, so a folder swapped for a link since the plan
      // is refused rather than followed out of the repository.
      auto written = write_beneath(step.target, step.content, WriteOptions{.record = false}, /*make_missing=*/true);
      if (!written && leads_out(written.error())) return std::unexpected(std::string("path escapes vault"));
      if (!written) return std::unexpected(written.error().text);
      return took(on_path({"add"}, step.path));
    }
    case Step::Kind::Take: {
      // git puts that stage's bytes, mode and link back itself.
      auto checked_out = on_path({"checkout", step.stage == 2 ? "--ours" : "--theirs"}, step.path);
      if (auto ok = took(checked_out); !ok) return ok;
      return took(on_path({"add"}, step.path));
    }
    case Step::Kind::Remove: {
      auto removed = on_path({"rm", "-q", "--ignore-unmatch"}, step.path);
      if (!removed) return std::unexpected(removed.error());
      if (removed->code != 0) return std::unexpected("Git could not remove " + step.path + ".");
      return {};
    }
  }
  return {};
}

ConflictState Finish::finish_stash(const std::optional<Marker>& marker, bool stash_applied) {
  ConflictState state;
  state.message = "Done. Your choices are saved and not yet published.";
  (void)run_git_logged(log_, {"reset", "-q"});
  if (marker && marker->stash) {
    // The entry goes only when its apply brought the work back: an apply that failed without
    // conflicts left it only in the stash. Whether the tree now differs from HEAD says nothing
    // of this: choosing the pulled version of every file leaves it equal to HEAD.
    if (stash_applied) {
      drop_stash_entry(log_, *marker->stash);
    } else {
      state.message = "Done. Your set-aside changes are still in git's stash: run `git stash pop` in a terminal to "
                      "get them.";
    }
  }
  remove_pull_marker(root_);
  state.changed = std::move(changed_);
  state.log = log_.text;
  return state;
}

std::expected<ConflictState, std::string> Finish::finish_merge(const std::optional<Marker>& marker) {
  auto committed = run_git_logged(log_, {"commit", "--no-edit", "-q"});
  if (!committed) return std::unexpected(committed.error());
  if (committed->code != 0) return std::unexpected("Git could not make the merge commit.\n\n" + log_.text);
  ConflictState base;
  base.kind.clear();
  base.changed = std::move(changed_);
  // Unmerged paths without a record (a merge begun elsewhere) have no saved work to restore.
  auto state = restore_stash_after_pull(log_, marker.value_or(Marker{}), std::move(base));
  if (state.kind == "none") {
    state.message = "Merged. Publish sends the merge to the remote.";
    // Beside the files chosen here, git merged others on its own.
    state.unreadable = notes_not_reading(root_, changed_between(root_, "HEAD^1", "HEAD"));
  }
  state.log = log_.text;
  return state;
}

}  // namespace

bool has_conflict_markers(std::string_view content) {
  while (!content.empty()) {
    auto at = content.find('\n');
    auto line = content.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("<<<<<<< ") || line.starts_with(">>>>>>> ")) return true;
    if (at == std::string_view::npos) break;
    content.remove_prefix(at + 1);
  }
  return false;
}

std::expected<ConflictState, std::string> git_conflicts_finish(std::string_view root_text,
                                                               const std::vector<Resolution>& resolutions) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  auto held = take_git_lock("Nothing changed.");
  if (!held) return std::unexpected(held.error());
  return Finish(*root, resolutions).run();
}

}  // namespace wexa
