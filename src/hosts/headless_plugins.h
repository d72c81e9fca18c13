#pragma once
// The shell operations ("plugin:<name>|<op>") as the windowless host answers them.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace wexa {

class HeadlessPlugins {
 public:
  explicit HeadlessPlugins(std::vector<std::string> picks);
  /// The answer of a shell operation, or none when `name` is no shell operation this host knows.
  std::optional<Result> call(std::string_view name, const json& args, App& app);

 private:
  std::mutex mutex_;
  std::deque<std::string> picks_;  // folder-dialog answers, used in order, then cancel
};

}  // namespace wexa
