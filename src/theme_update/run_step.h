#pragma once
// The theme's install and build steps after an update is written: the site's package manager
// run by argv (never a shell) in its own process group under a watchdog, with a time limit,
// answering the last lines of what it printed.
#include <chrono>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// How long one step may run before its group is stopped.
inline constexpr std::chrono::minutes kThemeStepLimit{30};

/// Replaces the time limit (tests); zero puts the 30 minutes back.
void set_theme_step_limit_for_tests(std::chrono::milliseconds limit);

/// The theme_run command: `step` "install" or "build" with pnpm, npm, yarn or bun. Success
/// answers the last 3 non-blank lines of the output, failure the last 15 as the sentence.
Result theme_run(std::string_view root, std::string_view package_manager, std::string_view step);

}  // namespace wexa
