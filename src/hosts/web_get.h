#pragma once
// The page's one way to read a web address (`plugin:http|get`): the lookups of the note's embeds
// go through here instead of the page's own fetch, which could reach any local service. GET
// only, http(s) only, through the core's HTTP client with its address guard on every hop, the
// page's Accept value and our User-Agent and nothing else, on the shell's own worker threads.
#include <chrono>
#include <cstddef>
#include <functional>

#include "shell/dispatcher.h"

namespace wexa {

inline constexpr std::chrono::milliseconds kWebGetTimeout{10000};
/// Replaces kWebGetTimeout (tests); zero puts the 10 seconds back.
void set_web_get_timeout_for_tests(std::chrono::milliseconds limit);
inline constexpr std::size_t kWebGetBodyCap = std::size_t{2} << 20;
/// The cap of a byte answer (a picture for a thumbnail): 20 MiB.
inline constexpr std::size_t kWebGetBytesCap = std::size_t{20} << 20;

/// {url, accept} → {status, url, contentType, text, overCap}: any status is an answer; the text
/// is at most kWebGetBodyCap bytes (overCap when the body was longer), invalid UTF-8 replaced.
/// With `bytes` true the answer is the body itself, as bytes: only for a 2xx answer of at most
/// kWebGetBytesCap bytes whose type is an image type; anything else is an error sentence.
Result web_get(const json& args);

/// Runs `job` on the shell's small worker pool (never the GTK main thread).
void run_on_shell_worker(std::function<void()> job);

/// web_get on the shell's worker pool; `reply` is called from that pool.
void answer_web_get(json args, Dispatcher::Reply reply);

/// The release manifest's answer (updater_check) on the shell's worker pool; `reply` is called
/// from that pool.
void answer_updater_check(Dispatcher::Reply reply);

}  // namespace wexa
