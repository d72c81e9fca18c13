#include "shell/command_table.h"
#include "site/dev_server/dev_server.h"
#include "site/link_check.h"

namespace wexa {
namespace {

Result start_dev_server_command(const Args& args, App&) {
  return start_dev_server(dev_server_state(), args.text("root"), args.text("packageManager"));
}

Result dev_server_status_command(const Args&, App&) { return dev_server_status(dev_server_state()); }

Result stop_dev_server_command(const Args&, App&) { return stop_dev_server(dev_server_state()); }

Result dev_server_log_command(const Args&, App&) { return dev_server_log(*dev_server_state().log); }

Result reap_orphan_dev_server_command(const Args&, App& app) {
  reap_orphan_dev_server(app.data_dir);
  return ordered_json(nullptr);
}

}  // namespace

std::vector<Command> site_commands() {
  return {
      // Holds the server's lock for its whole run, the tool probe and the spawn included.
      {"start_dev_server", {{"root", ArgKind::Text}, {"packageManager", ArgKind::Text}}, Mode::Task,
       start_dev_server_command},
      {"dev_server_status", {}, Mode::Task, dev_server_status_command},
      {"stop_dev_server", {}, Mode::Task, stop_dev_server_command},
      {"reap_orphan_dev_server", {}, Mode::Task, reap_orphan_dev_server_command},
      {"dev_server_log", {}, Mode::InPlace, dev_server_log_command},
      {"check_external_links", {{"urls", ArgKind::TextList}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return check_external_links(a.text_list("urls")); }},
  };
}

}  // namespace wexa
