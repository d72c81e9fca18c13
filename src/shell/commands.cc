/*
 * Supplies the window-reveal row, whose handler answers null even when the app has no window.
 */
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> shell_commands() {
  return {
      {"reveal_window", {}, Mode::InPlace,
       [](const Args&, App& app) -> Result {
         if (app.window != nullptr) app.window->reveal();
         return nullptr;
       }},
  };
}

}  // namespace wexa
