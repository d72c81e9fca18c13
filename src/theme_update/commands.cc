#include "shell/command_table.h"
#include "theme_update/detect.h"
#include "theme_update/release_lookup.h"
#include "vault/gate.h"

namespace wexa {

std::vector<Command> theme_update_commands() {
  return {
      // Three small file reads: the workers are enough.
      {"theme_detect", {{"root", ArgKind::Text}, {"choice", ArgKind::OptText}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         auto root = resolve_project_path(a.text("root"));
         if (!root) return fail(root.error());
         auto theme = detect_theme(*root, a.opt_text("choice"));
         if (!theme) return ordered_json(nullptr);
         return detected_theme_json(*theme);
       }},
      // One request of up to 20 seconds: the blocking pool.
      {"theme_check", {{"root", ArgKind::Text}, {"choice", ArgKind::OptText}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return theme_check(a.text("root"), a.opt_text("choice")); }},
  };
}

}  // namespace wexa
