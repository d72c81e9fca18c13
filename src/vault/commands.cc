#include "shell/command_table.h"
#include "vault/listing.h"
#include "vault/startup.h"
#include "vault/watcher.h"

namespace wexa {

std::vector<Command> vault_commands() {
  return {
      {"list_vault", {{"path", ArgKind::Text}, {"includeHidden", ArgKind::OptBool}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         auto tree = list_vault(a.text("path"), a.flag("includeHidden"));
         if (!tree) return fail(tree.error());
         return std::move(*tree);
       }},
      {"startup_vault", {}, Mode::InPlace,
       [](const Args&, App& app) -> Result {
         auto vault = resolve_startup_vault(app.args);
         return vault ? json(*vault) : json(nullptr);
       }},
      {"path_exists", {{"path", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return path_exists(a.text("path")); }},
      {"watch_vault", {{"vault", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return watch_vault(a.text("vault"), app); }},
      {"unwatch_vault", {}, Mode::InPlace, [](const Args&, App&) -> Result { return unwatch_vault(); }},
  };
}

}  // namespace wexa
