#pragma once
// The headless host built beside the tests, run with --stdio: requests go in on its stdin as
// JSON lines and answers come back on its stdout.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wexa::testing {

/// The wexa-headless program beside the test program.
std::filesystem::path host_program();

class StdioHost {
 public:
  /// Starts the host with `args`, the test's environment and `env` over it.
  StdioHost(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  ~StdioHost();
  StdioHost(const StdioHost&) = delete;
  StdioHost& operator=(const StdioHost&) = delete;
  pid_t pid() const { return pid_; }

  /// Sends one request and answers its answer line, events skipped ({"timeout": cmd} after
  /// three minutes without it).
  nlohmann::json call(const std::string& cmd, nlohmann::json args);
  /// Sends one request without waiting for its answer.
  void send(const std::string& cmd, nlohmann::json args, int id);
  /// The answer of the request `id` sent earlier, answers of others kept for their own wait.
  nlohmann::json answer(int id);

 private:
  std::optional<std::string> read_line(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int last_id_ = 0;
  std::string buffer_;
  std::map<int, nlohmann::json> early_;
};

}  // namespace wexa::testing
