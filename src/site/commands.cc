#include "shell/command_table.h"
#include "site/link_check.h"

namespace wexa {

std::vector<Command> site_commands() {
  return {
      {"check_external_links", {{"urls", ArgKind::TextList}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return check_external_links(a.text_list("urls")); }},
  };
}

}  // namespace wexa
