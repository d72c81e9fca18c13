/*
 * Sends names starting with `plugin:` to the host's operations and the rest to the dispatcher; a
 * false return from either becomes the not-found answer here.
 */
#include "hosts/shell_plugins.h"

#include "context/security_policy.h"

namespace wexa {

void route_call(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, std::string_view cmd, json args,
                Dispatcher::Reply reply) {
  if (cmd.starts_with("plugin:")) {
    if (!is_shell_operation(cmd) || !plugins.call(cmd, args, app, reply)) reply(fail(command_not_found(cmd)));
    return;
  }
  if (!dispatcher.dispatch(cmd, std::move(args), reply)) reply(fail(command_not_found(cmd)));
}

}  // namespace wexa
