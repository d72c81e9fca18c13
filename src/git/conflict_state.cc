/*
 * Reads a repository stopped on conflicts into a ConflictState and turns that into JSON.
 * git_conflicts resolves the folder and hands it to load_conflict_state, which lists the unmerged
 * paths, settles the kind, and from that the stage of each side. The sides come out of git's
 * index, the working text off the disk. The top of the work tree must be known first: git's paths
 * are relative to it, and the folder that limits disk reads is chosen from it.
 */
#include "git/conflict_state.h"

#include <algorithm>
#include <atomic>
#include <future>

#include <fmt/format.h>

#include "git/repo_state.h"
#include "git/runner.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa {
namespace {

// Counts the calling thread too, so at most three more are started.
constexpr std::size_t kReaders = 4;

// The working file; one that resolves outside the base (a link out of the tree) is not the
// user's file to show.
std::optional<std::string> read_working(const std::filesystem::path& top, const std::filesystem::path& base,
                                        std::string_view path) {
  // The path is joined to the top but checked against `base`, which may be narrower: with /r/site
  // as base, "top.md" becomes /r/top.md and is refused.
  auto target = confine_to_vault(base, top / std::filesystem::path(std::string(path)));
  if (!target) return std::nullopt;
  auto bytes = read_file_whole(*target);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

// Any kind but "stash" gets the merge order, so settle the kind before asking.
SideStages side_stages(std::string_view kind) {
  if (kind == "stash") return {3, 2};
  return {2, 3};
}

std::uint64_t count_conflict_regions(std::string_view working) {
  std::uint64_t count = 0;
  while (!working.empty()) {
    auto at = working.find('\n');
    auto line = working.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("<<<<<<< ")) ++count;
    // A last line without LF has been looked at by now; substr with npos took it whole.
    if (at == std::string_view::npos) break;
    working.remove_prefix(at + 1);
  }
  return count == 0 ? 1 : count;
}

std::optional<std::string> show_index_stage(const std::filesystem::path& folder, int stage, std::string_view path) {
  auto run = run_git(folder, {"show", fmt::format(":{}:{}", stage, path)});
  // git exits non-zero when the path has no such stage, so a deleted side ends here as well.
  if (!run || run->code != 0) return std::nullopt;
  return std::move(run->out);
}

std::optional<std::filesystem::path> work_tree_top(const std::filesystem::path& root) {
  auto up = git_stdout_if_ok(root, {"rev-parse", "--show-cdup"});
  if (!up) return std::nullopt;
  // git prints nothing when `root` is the top already. From /r/site it prints "../", which gives
  // "/r/" below and then "/r".
  if (up->empty()) return root;
  auto top = (root / *up).lexically_normal();
  if (!top.has_filename()) top = top.parent_path();  // "a/b/" from the trailing "../"
  return top;
}

std::filesystem::path conflict_files_base(const std::filesystem::path& root, const std::filesystem::path& top) {
  return in_open_project(top) ? top : root;
}

std::optional<std::map<std::string, std::set<int>>> unmerged_stages(const std::filesystem::path& top) {
  auto run = run_git(top, {"ls-files", "-u", "-z"}, GitCaller::unasked);
  if (!run || run->code != 0) return std::nullopt;
  // Each entry: "<mode> <object> <stage>\t<path>", ended by NUL.
  std::map<std::string, std::set<int>> stages;
  // Views into run->out, so `run` must outlive the loop; only the map's keys are copies.
  std::string_view rest = run->out;
  while (!rest.empty()) {
    auto end = rest.find('\0');
    auto entry = rest.substr(0, end);
    auto tab = entry.find('\t');
    if (tab != std::string_view::npos && tab >= 1) {
      // The stage is the one character before the tab: "100644 <object> 2\ta.md" adds 2 under
      // "a.md". A path has one entry per stage, and the set gathers them.
      char digit = entry[tab - 1];
      if (digit >= '1' && digit <= '3') stages[std::string(entry.substr(tab + 1))].insert(digit - '0');
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return stages;
}

ConflictState load_conflict_state(const std::filesystem::path& root) {
  ConflictState state;
  const bool recorded = read_pull_marker(root).has_value();
  auto paths = unmerged_paths(root);
  // Either sign is enough: a recorded pull may have no conflicts left, and a conflict may come
  // from a merge that left no record.
  if (!recorded && paths.empty()) return state;
  state.kind = merge_in_progress(root) ? "merge" : "stash";
  if (paths.empty()) return state;

  const auto top = work_tree_top(root).value_or(root);
  const auto base = conflict_files_base(root, top);
  const auto stages = unmerged_stages(top);
  const auto sides = side_stages(state.kind);
  // Sized before any reader starts: each one writes only its own element, and the vector must not
  // move under them.
  state.files.resize(paths.size());
  auto read_one = [&](std::size_t i) {
    auto& file = state.files[i];
    file.path = paths[i];
    // Without the stage list every side is asked for; with it, a missing stage costs no run.
    auto held = [&](int stage) {
      if (!stages) return true;
      auto it = stages->find(file.path);
      return it != stages->end() && it->second.contains(stage);
    };
    // With no stage list both flags stay false, though the sides are still asked for below.
    file.has_mine = stages && held(sides.mine);
    file.has_theirs = stages && held(sides.theirs);
    file.text = true;
    auto keep_text = [&](std::optional<std::string> bytes) -> std::optional<std::string> {
      if (!bytes) return std::nullopt;
      if (is_valid_utf8(*bytes)) return bytes;
      // One version that is not UTF-8 marks the whole file as not text; a missing version does
      // not.
      file.text = false;
      return std::nullopt;
    };
    file.mine = keep_text(held(sides.mine) ? show_index_stage(top, sides.mine, file.path) : std::nullopt);
    file.theirs = keep_text(held(sides.theirs) ? show_index_stage(top, sides.theirs, file.path) : std::nullopt);
    file.working = keep_text(read_working(top, base, file.path));
    file.regions = file.working ? count_conflict_regions(*file.working) : 1;
  };
  // Each file costs two git runs; a few at a time keep a large conflict quick to open.
  const std::size_t workers = std::min<std::size_t>(kReaders, paths.size());
  std::atomic<std::size_t> next = 0;
  auto drain = [&] {
    // The atomic step hands each index to one reader, and the results keep the order of `paths`
    // whoever finishes first.
    for (std::size_t i; (i = next++) < paths.size();) read_one(i);
  };
  // Futures, so a failure inside a reader comes back to the caller instead of ending the process.
  std::vector<std::future<void>> readers;
  for (std::size_t w = 1; w < workers; ++w) readers.push_back(std::async(std::launch::async, drain));
  // The calling thread is the remaining worker. If it throws, the futures' destructors still wait
  // for the readers, which hold references to this function's locals.
  drain();
  for (auto& r : readers) r.get();
  return state;
}

std::expected<ConflictState, std::string> git_conflicts(std::string_view root_text) {
  auto root = resolve_project_path(root_text);
  if (!root) return std::unexpected(root.error());
  if (!git_stdout_if_ok(*root, {"rev-parse", "--git-dir"})) return ConflictState{};
  return load_conflict_state(*root);
}

ordered_json renamed_json(const std::vector<RenamedPath>& renamed) {
  auto out = ordered_json::array();
  for (const auto& r : renamed) out.push_back(ordered_json{{"from", r.from}, {"to", r.to}});
  return out;
}

ordered_json conflict_state_json(const ConflictState& state) {
  // Null keeps a missing version apart from an empty file, which is "".
  auto text_or_null = [](const std::optional<std::string>& t) { return t ? ordered_json(*t) : ordered_json(nullptr); };
  ordered_json files = ordered_json::array();
  for (const auto& f : state.files) {
    ordered_json file;
    file["path"] = f.path;
    file["mine"] = text_or_null(f.mine);
    file["theirs"] = text_or_null(f.theirs);
    file["working"] = text_or_null(f.working);
    file["text"] = f.text;
    file["regions"] = f.regions;
    file["hasMine"] = f.has_mine;
    file["hasTheirs"] = f.has_theirs;
    files.push_back(std::move(file));
  }
  ordered_json out;
  out["kind"] = state.kind;
  out["files"] = std::move(files);
  out["message"] = state.message;
  out["changed"] = state.changed;
  out["log"] = state.log;
  out["renamed"] = renamed_json(state.renamed);
  if (!state.unreadable.empty()) out["unreadable"] = state.unreadable;
  return out;
}

}  // namespace wexa
