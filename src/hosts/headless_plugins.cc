#include "hosts/headless_plugins.h"

#include <fmt/format.h>

namespace wexa {

HeadlessPlugins::HeadlessPlugins(std::vector<std::string> picks) : picks_(picks.begin(), picks.end()) {}

std::optional<Result> HeadlessPlugins::call(std::string_view name, const json& args, App&) {
  (void)args;
  if (name == "plugin:dialog|open") {
    std::lock_guard lock(mutex_);
    if (picks_.empty()) return Result(nullptr);  // the user cancelled
    std::string pick = picks_.front();
    picks_.pop_front();
    return Result(pick);
  }
  if (name == "plugin:updater|check") return Result(nullptr);  // no self-update on Linux
  if (name == "plugin:app|version") return Result(WEXA_VERSION);
  // Window operations have no window to act on here; they succeed so the UI runs as in the app.
  if (name.starts_with("plugin:window|") || name.starts_with("plugin:webview|") ||
      name.starts_with("plugin:process|"))
    return Result(nullptr);
  return std::nullopt;
}

}  // namespace wexa
