#pragma once
// Spreading independent steps over a few threads.
#include <cstddef>
#include <functional>

namespace wexa {

/// Runs step(0) .. step(n - 1) on up to eight threads, one thread for every `per_thread` steps
/// (all on the calling thread when that makes one); the first exception is thrown here once
/// every thread has ended.
void for_each_index(std::size_t n, const std::function<void(std::size_t)>& step, std::size_t per_thread = 64);

}  // namespace wexa
