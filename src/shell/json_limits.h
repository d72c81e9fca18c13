#pragma once
// Bounds on JSON the core takes in or keeps. Parsing a deeply nested text is cheap, but every
// later use of the value (copy, compare, dump) recurses once per level, and a pretty-printed
// dump grows with the square of the depth: a 40 KB request could crash the process or fill the
// disk. One limit serves request lines and every JSON or YAML value read from disk.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The deepest nesting of arrays and objects accepted anywhere (the outermost value is level 1).
inline constexpr int kMaxNesting = 256;

/// The largest serialised form of a per-user or project JSON file the core writes.
inline constexpr std::size_t kMaxStoredJsonBytes = std::size_t(16) << 20;

/// The longest request accepted: room for the largest file the UI sends, a 20 MiB picture as a
/// JSON array of byte values, and for a 10 MiB note whatever its escapes.
inline constexpr std::size_t kMaxRequestBytes = std::size_t(96) << 20;

/// "a request may be at most 96 MiB long"
std::string request_too_long();

/// "a request may nest at most 256 levels"
std::string request_too_deep();

/// "nests deeper than 256 levels", the reason a file reads as unreadable.
std::string nesting_too_deep();

/// "<what> is too large to store (limit 16 MiB). Nothing changed."
std::string too_large_to_store(std::string_view what);

/// Parses `text` as JSON; a text that is not JSON or nests deeper than kMaxNesting answers the
/// reader's own sentence (without its tag) or nesting_too_deep(). `watch`, when given, sees every
/// event as with nlohmann's parser callback and may discard values as there.
std::expected<json, std::string> parse_json_bounded(std::string_view text,
                                                    const json::parser_callback_t& watch = nullptr);

/// The same, answering a discarded value on any failure (for readers with one unreadable rule).
json parse_json_or_discarded(std::string_view text, const json::parser_callback_t& watch = nullptr);

}  // namespace wexa
