#pragma once
// Removing what a killed save left behind: the atomic write's temp files whose writer is gone.
#include <chrono>
#include <cstddef>
#include <filesystem>

namespace wexa {

/// Removes, below `vault`, every regular file named exactly like an atomic-write temp file
/// (".<name>.<pid>.<counter>.tmp") whose writer is not a live process of this user, or that is
/// older than `max_age`. Dot folders are searched too (temps sit beside any file the core
/// writes); links and the skipped tool folders are not entered, and nothing else is touched.
/// Answers how many files were removed.
std::size_t sweep_stale_temp_files(const std::filesystem::path& vault,
                                   std::chrono::seconds max_age = std::chrono::hours(1));

}  // namespace wexa
