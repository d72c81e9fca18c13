#include "vault/trash.h"

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>

#include "platform/trash.h"
#include "shell/atomic_write.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/gate.h"

namespace wexa {
namespace fs = std::filesystem;

namespace {

ordered_json trash_result(TrashOutcome outcome, const std::string& detail) {
  ordered_json out;
  out["outcome"] = trash_outcome_name(outcome);
  out["detail"] = detail;
  return out;
}

}  // namespace

Result trash_path(std::string_view vault, std::string_view path) {
  fs::path given{std::string(path)};
  struct stat st;
  if (::lstat(given.c_str(), &st) != 0) return trash_result(TrashOutcome::Missing, "");
  // A link is trashed itself, not the entry it points at (which may lie anywhere).
  std::expected<fs::path, std::string> target;
  if (S_ISLNK(st.st_mode) && given.has_parent_path() && given.has_filename()) {
    target = confine_to_vault(fs::path(std::string(vault)), given.parent_path());
    if (target) target = *target / given.filename();
  } else {
    target = confine_to_vault(fs::path(std::string(vault)), given);
  }
  if (!target) return fail(target.error());
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  if (path_key(*target) == path_key(*root)) return fail("cannot delete the vault root");

  // Every event of the path in the next seconds is the program's own deletion.
  note_own_write(*target, FileState{FileState::Kind::Any});
  // The entry is taken from its folder opened beneath the project: a folder swapped for a link
  // since the check is refused, never followed to trash what lies outside.
  auto folder = open_parent_beneath(*target);
  TrashReport report;
  if (folder) report = move_to_trash_at(folder->get(), target->filename().native(), *target);
  else if (folder.error().code == ENOENT) report = {TrashOutcome::Missing, folder.error().text};
  else report = {TrashOutcome::Failed, folder.error().text};
  note_own_write(*target, file_state(*target));
  if (!folder && leads_out(folder.error())) return fail("path escapes vault");
  return trash_result(report.outcome, report.detail);
}

}  // namespace wexa
