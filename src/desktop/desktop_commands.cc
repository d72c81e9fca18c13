/*
 * Checks what the UI asks to open, passes it to the platform layer and turns the outcome into a
 * command result. Project paths go through resolve_project_path, while the vault for a new
 * instance is looked up among the granted folders.
 */
#include "desktop/desktop_commands.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/desktop.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/unicode_chars.h"
#include "shell/web_url.h"
#include "vault/gate.h"
#include "vault/grants.h"

namespace wexa {

Result open_url(std::string_view url) {
  auto checked = check_web_url(url);
  if (!checked) return fail(checked.error());
  // A value from launch_default_handler means failure; its text is replaced by a fixed sentence
  // here and passed on in reveal_in_explorer.
  if (launch_default_handler(*checked)) return fail("Wexa could not open your browser.");
  return nullptr;
}

Result reveal_in_explorer(std::string_view path) {
  auto resolved = resolve_project_path(path);
  if (!resolved) return fail(resolved.error());
  std::error_code ec;
  // With an error code the call does not throw: a failed lookup answers false and the path is
  // treated as a file.
  const bool is_folder = std::filesystem::is_directory(*resolved, ec);
  if (!show_in_file_manager(*resolved, is_folder)) return nullptr;
  // Without a file manager on the bus the folder itself opens, the file's own folder for a file.
  const auto folder = is_folder ? *resolved : resolved->parent_path();
  if (auto failed = launch_default_handler(file_uri(folder))) return fail(*failed);
  return nullptr;
}

Result open_terminal(std::string_view dir, const std::optional<std::string>& app) {
  auto resolved = resolve_project_path(dir);
  if (!resolved) return fail(resolved.error());
  std::error_code ec;
  if (!std::filesystem::is_directory(*resolved, ec)) return fail("not a directory");
  return start_terminal(*resolved, app);
}

Result open_new_instance(const std::filesystem::path& program, const std::optional<std::string>& vault) {
  struct stat st;
  // Checked first so that a missing program gives the bare system text, without the prefix a
  // failed start gets.
  if (::stat(program.c_str(), &st) != 0) return fail(system_error_text(errno));
  std::vector<std::string> args = {"--new-window"};
  // A blank vault counts as none. Trimming serves only the grant lookup.
  if (vault && !trim_white_space(*vault).empty()) {
    const std::string trimmed(trim_white_space(*vault));
    auto canonical = canonical_path(trimmed);
    const std::string key = path_key(canonical ? *canonical : std::filesystem::path(trimmed));
    if (!is_granted_folder(key)) return fail("Wexa can only open a folder you picked.");
    args.push_back("--vault");
    args.push_back(*vault);
  }
  return start_new_instance(program, std::move(args));
}

Result can_self_update() { return false; }

}  // namespace wexa
