#include "desktop/desktop_commands.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> desktop_commands() {
  return {
      // Asking the desktop can wait on the session bus (a file manager that is slow to start, a
      // handler found by D-Bus activation): off the window's thread, so the window never freezes.
      {"open_url", {{"url", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return open_url(a.text("url")); }},
      {"reveal_in_explorer", {{"path", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return reveal_in_explorer(a.text("path")); }},
      {"open_terminal", {{"dir", ArgKind::Text}, {"app", ArgKind::OptText}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return open_terminal(a.text("dir"), a.opt_text("app")); }},
      {"open_new_instance", {{"vault", ArgKind::OptText}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return open_new_instance(app.program, a.opt_text("vault")); }},
      {"can_self_update", {}, Mode::InPlace, [](const Args&, App&) -> Result { return can_self_update(); }},
  };
}

}  // namespace wexa
