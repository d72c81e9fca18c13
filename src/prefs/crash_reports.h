#pragma once
// Crash reports the UI files when an error reached nothing that handled it: crash-reports.json
// in the app data folder, newest first, the newest 50 kept. Nothing reads them back.
#include <filesystem>
#include <optional>

#include "shell/result.h"

namespace wexa {

inline constexpr std::size_t kMaxCrashReports = 50;

/// Puts `value` first in the store. A store that is missing, damaged, not an array or starts
/// with a byte-order mark is replaced by a list of this one report.
Result save_crash_report(const std::optional<std::filesystem::path>& data_dir, const json& value);

}  // namespace wexa
