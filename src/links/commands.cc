#include "links/search_notes.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> links_commands() {
  return {
      {"search_notes", {{"vault", ArgKind::Text}, {"query", ArgKind::Text}, {"limit", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result { return search_notes(a.text("vault"), a.text("query"), a.count("limit")); }},
  };
}

}  // namespace wexa
