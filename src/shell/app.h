#pragma once
// What a command may use beyond its arguments: the per-user folder, the event path to the UI,
// the window, and the host's own command line. Each host fills one of these at start.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// The main window as the core sees it. The headless host has none.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  /// Shows and focuses the window (and applies a placement saved from the last run).
  virtual void reveal() = 0;
};

struct App {
  /// The per-user application data folder; none when no folder could be found (no HOME).
  std::optional<std::filesystem::path> data_dir;
  /// The host's arguments after the program name, for the start-up folder.
  std::vector<std::string> args;
  /// This program, started again for a second window.
  std::filesystem::path program;
  /// Sends one event to the UI; safe from any thread.
  std::function<void(std::string_view event, const ordered_json& payload)> emit =
      [](std::string_view, const ordered_json&) {};
  /// The main window; null on the headless host.
  WindowControl* window = nullptr;
};

}  // namespace wexa
