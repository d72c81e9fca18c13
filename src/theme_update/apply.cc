#include "theme_update/apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "git/runner.h"
#include "git/sync.h"
#include "shell/atomic_write.h"
#include "shell/io_error.h"
#include "shell/text_helpers.h"
#include "theme_update/change_lists.h"
#include "theme_update/held_update.h"
#include "theme_update/prepare.h"
#include "vault/beneath.h"
#include "vault/gate.h"

namespace wexa {
namespace {

constexpr const char* kPrepareAgain = "Check for the update again first.";

HeldUpdate<UnfinishedThemeUpdate>& unfinished_slot() {
  static HeldUpdate<UnfinishedThemeUpdate> slot;
  return slot;
}

std::string nul_list(const std::vector<std::string>& paths) {
  std::string input;
  for (const auto& p : paths) {
    input += p;
    input += '\0';
  }
  return input;
}

ordered_json texts(const std::vector<std::string>& list) {
  ordered_json out = ordered_json::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

// The folder of a plan path, opened beneath the site (made when `make_missing`): a folder
// swapped for a link leading out since the plan was checked is refused, never written through.
std::expected<UniqueFd, std::string> site_folder(const std::filesystem::path& file, const std::string& path,
                                                 bool make_missing) {
  auto folder = open_parent_beneath(file, make_missing);
  if (folder) return std::move(*folder);
  if (leads_out(folder.error())) return std::unexpected(path + " is not a path inside the site.");
  if (folder.error().code == ENOENT) return UniqueFd();
  return std::unexpected("Could not write " + path + ": " + folder.error().text);
}

// Deletes the file at a plan path when one is there; a missing path or a folder is passed over.
std::expected<void, std::string> remove_site_file(const std::filesystem::path& root, const std::string& path) {
  auto file = site_file_path(root, path);
  if (!file) return std::unexpected(file.error());
  auto folder = site_folder(*file, path, /*make_missing=*/false);
  if (!folder) return std::unexpected(folder.error());
  if (folder->get() < 0) return {};
  const std::string name = file->filename().native();
  struct stat st{};
  if (::fstatat(folder->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return {};
  if (::unlinkat(folder->get(), name.c_str(), 0) != 0 && errno != ENOENT)
    return std::unexpected("Could not remove " + path + ": " + system_error_text(errno));
  return {};
}

// Writes the file at a plan path into its folder opened beneath the site; `added` (when asked)
// tells whether nothing was there.
std::expected<void, std::string> write_site_file(const std::filesystem::path& file, const std::string& path,
                                                 std::string_view bytes, bool* added = nullptr,
                                                 const WriteOptions& options = {}) {
  auto folder = site_folder(file, path, /*make_missing=*/true);
  if (!folder) return std::unexpected(folder.error());
  const std::string name = file.filename().native();
  struct stat st{};
  if (added) *added = ::fstatat(folder->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
  if (auto written = write_file_atomic_at(folder->get(), name, file, bytes, options); !written)
    return std::unexpected("Could not write " + path + ": " + written.error().text);
  return {};
}

}  // namespace

void store_unfinished_theme_update(UnfinishedThemeUpdate update) { unfinished_slot().store(std::move(update)); }

std::optional<UnfinishedThemeUpdate> take_unfinished_theme_update() { return unfinished_slot().take(); }

namespace {

// A file of a commit, as `git ls-tree` names it.
struct TrackedEntry {
  std::string mode;
  std::string type;
  std::string object;
};

// The commit's files below the site folder, relative to it, with their modes and objects.
std::expected<std::map<std::string, TrackedEntry>, std::string> tracked_entries(const std::filesystem::path& root,
                                                                             const std::string& commit) {
  auto run = run_git(root, {"ls-tree", "-r", "-z", commit});
  if (!run) return std::unexpected(run.error());
  if (run->code != 0) return std::unexpected(git_output_text(*run));
  // Each entry: "<mode> <type> <object>\t<path>\0".
  std::map<std::string, TrackedEntry> entries;
  const std::string& out = run->out;
  for (std::size_t at = 0; at < out.size();) {
    auto nul = out.find('\0', at);
    if (nul == std::string::npos) nul = out.size();
    const std::string_view line(out.data() + at, nul - at);
    at = nul + 1;
    auto tab = line.find('\t');
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (tab == std::string_view::npos || second == std::string_view::npos || second > tab || tab + 1 == line.size())
      continue;
    entries[utf8_lossy(line.substr(tab + 1))] = {std::string(line.substr(0, first)),
                                                 std::string(line.substr(first + 1, second - first - 1)),
                                                 std::string(line.substr(second + 1, tab - second - 1))};
  }
  return entries;
}

// Writes a file back as the commit holds it, into its folder opened beneath the site, as the
// update wrote it: a folder swapped for a link leading out is refused, never written through.
std::expected<void, std::string> put_back(const std::filesystem::path& root, const std::string& path,
                                          const TrackedEntry& entry) {
  auto file = site_file_path(root, path);
  if (!file) return std::unexpected(file.error());
  const bool link = entry.mode == "120000";
  if (entry.type != "blob" || (!link && entry.mode != "100644" && entry.mode != "100755"))
    return std::unexpected("Wexa could not put " + path + " back: git holds it as something other than a file.");
  auto bytes = run_git(root, {"cat-file", "blob", entry.object});
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->code != 0) return std::unexpected("Wexa could not put " + path + " back:\n" + git_output_text(*bytes));
  if (!link) {
    WriteOptions options;
    options.new_file_mode = entry.mode == "100755" ? 0777 : 0666;
    return write_site_file(*file, path, bytes->out, nullptr, options);
  }
  auto folder = site_folder(*file, path, /*make_missing=*/true);
  if (!folder) return std::unexpected(folder.error());
  const std::string name = file->filename().native();
  if ((::unlinkat(folder->get(), name.c_str(), 0) != 0 && errno != ENOENT) ||
      ::symlinkat(bytes->out.c_str(), folder->get(), name.c_str()) != 0)
    return std::unexpected("Could not write " + path + ": " + system_error_text(errno));
  return {};
}

}  // namespace

std::expected<std::set<std::string>, std::string> tracked_paths(const std::filesystem::path& root,
                                                              const std::string& commit) {
  auto entries = tracked_entries(root, commit);
  if (!entries) return std::unexpected(entries.error());
  std::set<std::string> paths;
  for (const auto& [path, entry] : *entries) paths.insert(path);
  return paths;
}

std::expected<void, std::string> restore_paths(const std::filesystem::path& root, const std::string& before,
                                               const std::vector<std::string>& touched,
                                               const std::vector<std::string>& added) {
  auto in_before = tracked_entries(root, before);
  if (!in_before) return std::unexpected(in_before.error());
  const std::set<std::string> added_set(added.begin(), added.end());
  std::vector<std::string> restore;
  for (const auto& p : touched)
    if (!added_set.contains(p) && in_before->contains(p)) restore.push_back(p);
  if (!restore.empty()) {
    // Git's own checkout would write by path, after checking the folders on the way: a folder
    // swapped for a link in between would take the write outside the site. So the files are
    // written here, and git only sets their index entries back.
    for (const auto& p : restore)
      if (auto put = put_back(root, p, in_before->at(p)); !put) return put;
    auto run = run_git_with_input(
        root, {"--literal-pathspecs", "reset", "--quiet", before, "--pathspec-from-file=-", "--pathspec-file-nul"},
        nul_list(restore));
    if (!run) return std::unexpected(run.error());
    if (run->code != 0) return std::unexpected("Wexa could not put the theme files back:\n" + git_output_text(*run));
  }
  for (const auto& p : added)
    if (auto removed = remove_site_file(root, p); !removed) return removed;
  auto in_head = tracked_paths(root, "HEAD");
  std::vector<std::string> unstage;
  for (const auto& p : added)
    if (!in_head || !in_head->contains(p)) unstage.push_back(p);
  if (!unstage.empty())
    (void)run_git_with_input(root,
                             {"--literal-pathspecs", "rm", "--cached", "--quiet", "--ignore-unmatch",
                              "--pathspec-from-file=-", "--pathspec-file-nul"},
                             nul_list(unstage));
  return {};
}

Result theme_apply(std::string_view root_text) {
  auto resolved = resolve_project_path(root_text);
  if (!resolved) return fail(resolved.error());
  const auto& root = *resolved;
  auto pending = take_pending_theme_update();
  // The record is gone either way: an update is never applied twice, nor to another site.
  if (!pending || pending->root.native() != root.native()) return fail(kPrepareAgain);

  std::lock_guard held(git_lock());
  const auto touched = touched_paths(pending->plan);
  auto uncommitted = uncommitted_paths(root, touched);
  if (!uncommitted) return fail(uncommitted.error());
  if (!uncommitted->empty()) {
    auto in_repository = repository_paths(root, *uncommitted);
    if (!in_repository) return fail(in_repository.error());
    std::string log;
    if (auto committed = commit_paths(log, root, "Before theme update", *in_repository); !committed)
      return fail(committed.error());
  }
  auto before = require_git_site(root);
  if (!before) return fail(before.error());
  auto changed = changed_since(root);
  if (!changed) return fail(changed.error());
  std::set<std::string> changed_before;
  for (const auto& [path, tracked] : *changed) changed_before.insert(path);

  std::vector<std::string> added;
  std::optional<std::string> failure;
  for (const auto& entry : pending->plan.entries) {
    auto file = site_file_path(root, entry.path);
    if (!file) {
      failure = file.error();
      break;
    }
    bool is_new = false;
    auto written = write_site_file(*file, entry.path, entry.bytes, &is_new);
    // A file made before the write failed is still removed by the undo below.
    if (is_new) added.push_back(entry.path);
    if (!written) {
      failure = written.error();
      break;
    }
  }
  if (!failure) {
    for (const auto& path : pending->plan.removed) {
      if (auto removed = remove_site_file(root, path); !removed) {
        failure = removed.error();
        break;
      }
    }
  }
  if (failure) {
    auto restored = restore_paths(root, *before, touched, added);
    if (!restored) return fail(*failure + "\n\n" + restored.error());
    return fail(*failure + "\n\nNothing was changed.");
  }

  store_unfinished_theme_update({pending->theme, pending->to, std::move(pending->release),
                                 std::move(pending->kept_paths), std::move(changed_before)});
  ordered_json out = ordered_json::object();
  out["before"] = *before;
  out["touched"] = texts(touched);
  out["added"] = texts(added);
  out["theme"] = pending->theme.name;
  out["to"] = pending->to;
  return out;
}

}  // namespace wexa
