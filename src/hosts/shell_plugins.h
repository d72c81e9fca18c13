#pragma once
// The shell operations ("plugin:<name>|<op>") as one host answers them, and the one road every
// call from the UI takes on every host.
#include <string_view>

#include "shell/dispatcher.h"

namespace wexa {

class ShellPlugins {
 public:
  virtual ~ShellPlugins() = default;
  /// Answers `reply` exactly once (maybe later, from another thread) and returns true, or returns
  /// false and leaves `reply` untouched when this host has no such operation.
  virtual bool call(std::string_view name, const json& args, App& app, const Dispatcher::Reply& reply) = 0;
};

/// Answers one call exactly once: a shell operation the page may use through `plugins`, any
/// other name through the dispatcher; every other name answers "Command <name> not found".
void route_call(Dispatcher& dispatcher, ShellPlugins& plugins, App& app, std::string_view cmd, json args,
                Dispatcher::Reply reply);

}  // namespace wexa
