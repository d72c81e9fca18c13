#pragma once
// One row of the command table: name, argument keys in reading order, mode and handler.
// Each subsystem keeps its rows in its own commands.cc; command_table joins them.
#include <functional>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/args.h"
#include "shell/result.h"

namespace wexa {

enum class Mode {
  InPlace,   // on the calling thread, inside the dispatch
  Task,      // on the worker pool
  Blocking,  // on the blocking pool: network and long program runs
};

using Handler = std::function<Result(const Args&, App&)>;

struct Command {
  std::string_view name;
  std::vector<ArgSpec> args;
  Mode mode;
  Handler handler;
};

}  // namespace wexa
