#pragma once
// The application context: everything fixed about the program that a host is built from.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "context/app_config.h"
#include "context/asset_table.h"
#include "context/window_icon.h"

namespace wexa {

struct AppContext {
  const AppConfig* config = nullptr;
  /// The embedded UI; its bytes stay in the program's read-only data.
  const AssetTable* assets = nullptr;
  /// The policy sent with every HTML answer: the production policy, script hashes added.
  std::string page_policy;
  const WindowIcon* icon = nullptr;
  /// The shell operations the main window's page may call.
  std::span<const std::string_view> shell_operations;
};

/// Builds the context from the configuration and `assets`. Throws when the configuration is
/// unusable (a version that is no semantic version, a development address that is no URL).
AppContext build_app_context(const AssetTable& assets);

/// Runs build_app_context on a thread of its own with an 8 MiB stack and waits for it. Fails with
/// "unable to create thread with 8MiB stack: <system error>" or, when building threw,
/// "the generated application context failed during its creation: <what>".
std::expected<AppContext, std::string> build_app_context_on_thread(const AssetTable& assets);

/// The exit status of a program whose context could not be built.
inline constexpr int kContextFailureStatus = 101;

}  // namespace wexa
