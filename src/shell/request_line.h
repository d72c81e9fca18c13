#pragma once
// Decoding one request as the hosts receive it: `{"id":…,"cmd":"…","args":{…}}`. Every host
// and transport reads requests through this one function, so every bound on what a request may
// hold is applied before any handler runs.
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

enum class RequestProblem { None, NotAnObject, NoCommand, TooDeep, TooLong };

struct RequestLine {
  json id;           // null when absent or unreadable
  /// The id's own text when it is a number that is not a whole one within 64 bits (2^53 and
  /// beyond reads as a double and would come back rounded): answers carry it as it was sent.
  std::string id_text;
  std::string cmd;   // empty when `error` is set
  json args;         // an object when absent
  RequestProblem problem = RequestProblem::None;
  std::optional<std::string> error;  // the sentence to answer instead of running anything
};

/// Never throws. A text longer than kMaxRequestBytes answers request_too_long() unread. A text that is not one JSON object answers "a request line must be one JSON
/// object"; one without a "cmd" string answers "a request needs a \"cmd\" string"; one nesting
/// deeper than kMaxNesting answers request_too_deep(), with the id kept when the id itself is
/// shallow enough to read. A \u escape of half a surrogate pair with no other half (as a page's
/// JSON.stringify writes for such text) reads as U+FFFD, as the page's own UTF-8 encoding has it.
RequestLine decode_request_line(std::string_view text);

}  // namespace wexa
