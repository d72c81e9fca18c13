#include "vault/startup.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/app_folders.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"
#include "vault/grants.h"

namespace wexa {

std::optional<std::string> resolve_startup_vault(const std::vector<std::string>& args) {
  if (const char* env = std::getenv("WEXA_OPEN_VAULT"); env != nullptr && is_valid_utf8(env)) {
    auto v = trim_white_space(env);
    if (!v.empty()) return std::string(v);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view value;
    if (arg == "--vault") {
      // The next argument is taken as it stands, even when it looks like a flag.
      if (i + 1 >= args.size()) return std::nullopt;
      value = args[i + 1];
    } else if (arg.starts_with("--vault=")) {
      value = arg.substr(8);
    } else {
      continue;
    }
    // The first --vault decides, even a blank one.
    auto v = trim_white_space(value);
    if (v.empty()) return std::nullopt;
    return std::string(v);
  }
  return std::nullopt;
}

void run_setup_hook(App& app) {
  if (auto dir = ensure_app_data_dir(app.data_dir)) set_grants_path(*dir / "wexa-vault-grants.json");
  else if (app.data_dir) set_grants_path(*app.data_dir / "wexa-vault-grants.json");
  // A start-up folder that does not exist is still granted, as typed; opening it fails later.
  if (auto vault = resolve_startup_vault(app.args)) add_vault_grant(*vault);
}

bool path_exists(std::string_view path) {
  if (path.empty()) return false;
  const std::filesystem::path p{std::string(path)};
  struct stat st;
  const bool present = ::lstat(p.c_str(), &st) == 0;
  auto resolved = resolve_new_path(p);
  // The entry itself counts: a link whose target is gone still exists. resolve_new_path takes
  // no dangling link for a new name, so such a link is placed by its folder instead.
  if (!resolved && present && S_ISLNK(st.st_mode) && is_plain_name(p.filename().native())) {
    resolved = resolve_new_path(p.parent_path());
    if (resolved) *resolved /= p.filename();
  }
  if (!resolved || !in_open_project(*resolved)) return false;
  return present;
}

}  // namespace wexa
