#pragma once
// Unicode white space as user-typed words and queries are trimmed and judged.
#include <string_view>

#include "shell/unicode_chars.h"  // trim_white_space

namespace wexa {

/// True when `text` holds a white-space or control character (below 32, or 127 to 159)
/// anywhere, or bytes that are not UTF-8.
bool has_space_or_control(std::string_view text);

}  // namespace wexa
