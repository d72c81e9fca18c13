#pragma once
// Astro's sync step, which writes the generated collection schemas, run hidden through the
// site's package manager.
#include <chrono>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// Runs `astro sync` in the project root through `package_manager` (pnpm, npm, yarn or bun) and
/// answers the last 3 non-blank lines of its output (standard output, then standard error,
/// escape sequences removed); an exit other than 0 (a signal included) fails with the last 12.
/// Fails first with the gate's sentence, "unsupported package manager", the tool probe's
/// sentence, or "Dependencies missing. Run `<pm> install` in:\n<root>". After `limit` the whole
/// process group is ended and the step fails with the time-out sentence.
Result run_astro_sync(std::string_view root, std::string_view package_manager,
                      std::chrono::milliseconds limit = std::chrono::minutes(10));

}  // namespace wexa
