#include "vault/startup.h"

#include <sys/stat.h>

#include <cstdlib>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/app_folders.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"
#include "vault/grants.h"

namespace wexa {

std::string_view trim_unicode_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::optional<std::string> resolve_startup_vault(const std::vector<std::string>& args) {
  if (const char* env = std::getenv("WEXA_OPEN_VAULT"); env != nullptr && is_valid_utf8(env)) {
    auto v = trim_unicode_space(env);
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
    auto v = trim_unicode_space(value);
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
