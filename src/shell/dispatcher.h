#pragma once
// The one road from the UI to the core: exact-name lookup, argument decoding inside the
// command's own mode, one answer per call.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"

namespace wexa {

class Dispatcher {
 public:
  using Reply = std::function<void(Result)>;

  /// Throws std::invalid_argument when a name appears twice in the table.
  Dispatcher(std::vector<Command> table, App& app, unsigned workers = 0, unsigned blocking = 16);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  /// Answers `reply` exactly once and returns true when the name is a command; returns false
  /// and leaves `reply` untouched otherwise (the host then answers command_not_found).
  bool dispatch(std::string_view name, json body, Reply reply);

  /// Waits until every task started so far has answered.
  void drain();

  /// Runs `hook` on the worker that answered the last running task, each time none is left
  /// running. Set it before the first dispatch.
  void on_idle(std::function<void()> hook);

  bool has(std::string_view name) const;

 private:
  struct Pools;
  const Command* find(std::string_view name) const;
  void run(const Command& cmd, const json& body, const Reply& reply);

  std::vector<Command> table_;  // sorted by (length, bytes)
  App& app_;
  std::unique_ptr<Pools> pools_;
};

/// "Command <name> not found", the name exactly as sent.
std::string command_not_found(std::string_view name);

}  // namespace wexa
