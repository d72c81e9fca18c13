#pragma once
// Spreading independent steps over a few threads.
#include <cstddef>
#include <functional>

namespace wexa {

/// Runs `work` on the calling thread and on up to `helpers` threads kept for the life of the
/// process, returning once every run has ended; the first exception is thrown here. A helper
/// that has not started when the caller's own run ends is not started at all, so a caller never
/// waits on helpers busy elsewhere (nor on itself, from a call inside `work`): `work` takes its
/// steps from what is left, and the runs together do them all.
void run_alongside(std::size_t helpers, const std::function<void()>& work);

/// Runs step(0) .. step(n - 1) on up to eight threads, one thread for every `per_thread` steps
/// (all on the calling thread when that makes one); the first exception is thrown here once
/// every thread has ended.
void for_each_index(std::size_t n, const std::function<void(std::size_t)>& step, std::size_t per_thread = 64);

}  // namespace wexa
